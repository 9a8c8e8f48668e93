// SPDX-License-Identifier: MIT
// Shared by the benchmarks and the level driver: a synthetic field of cubes,
// a recorder of the drawing library calls a frame makes, the replay of those
// calls alone (the floor a frame cannot go below), and the scripted input.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>

#include "console/config.h"
#include "console/level.h"

// The display as the game opens it, on the dummy video driver.
SDL_Surface* open_bench_display();

// n cube sprites spread over the view between depths 250 and 550, each
// spinning in place, all visible, none ever leaving: a level whose every
// frame draws the same number of sprites. Sprite 0 owns the frames.
struct CubeField {
    Level level;
    std::vector<Matrix> start;  // three stages per sprite, as made
};
void make_cube_field(CubeField& field, int n);
// Every cube back to its starting pose, unlocked, at rest.
void restart_cube_field(CubeField& field);
void free_cube_field(CubeField& field);

// One call to the drawing library.
struct LibraryCall {
    enum Kind : uint8_t { line, circle } kind;
    Uint8 r, g, b, a;
    Sint16 x1, y1, x2, y2;  // a circle: centre x1, y1 and radius x2
};
using FrameCalls = std::vector<LibraryCall>;

// While set, every aalineRGBA and aacircleRGBA the game makes is appended
// here (and still drawn). The benchmark executables are linked with
// --wrap for both functions so the game's calls pass through the recorder.
extern FrameCalls* recording;

// The library calls of one frame and nothing else: one empty event poll,
// the recorded lines and circles, the flip and the clear.
void replay_frame(SDL_Surface* screen, const FrameCalls& calls);

// Scripted player for the level loop: the crosshair sweeps across the
// screen; with volleys, the fire control is held and let go every 90 frames,
// otherwise it stays held. push_script_events pushes, before frame `frame`
// runs, the key events that bring the controls to the script's state.
struct ScriptState {
    int fire = 0;
    int dx = 0;
    int dy = 0;
};
void push_script_events(ScriptState& state, uint32_t frame, bool volleys);
