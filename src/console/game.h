// SPDX-License-Identifier: MIT
// Crosshair, lock markers, hit tests and the falling-cubes demo.
#pragma once

#include <SDL.h>
#include <SDL_framerate.h>

#include "player/pause_screen.h"
#include "sprites.h"

int within_box(const Point& position, const Point& box_min, const Point& box_max);
int within_dist(Fixed radius, const Point& a, const Point& b);
void draw_crosshair(SDL_Surface* screen, const Point& position);
void draw_target_lock_scaled(SDL_Surface* screen, const Point& box_min, const Point& box_max);
void draw_target_lock(SDL_Surface* screen, const Point& position);

void game(SDL_Surface* screen);

// One run of the demo, kept apart from its loop so that a test can drive it
// frame by frame.
constexpr int DEMO_CUBES = 20;
struct DemoRun {
    Sprite cubes[DEMO_CUBES];
    Point crosshair;
    Point velocity;
    int quit;
    int fire;
    int locks;
    Matrix camera;
    PauseState pause;
};

// Makes the cubes (cube 0 owns the frames, the others share them) and sets
// the crosshair and camera.
void demo_start(DemoRun& run);
// One input event of the demo's own mapping; joystick buttons print a line.
void demo_event(const SDL_Event& event, DemoRun& run);
// One frame: input, cubes, crosshair, flip, pace (skipped when pace is null).
// A paused frame shows the still and moves nothing.
// False when the demo is over: after a quit input the frame has been shown,
// after the window's close it has not.
bool demo_frame(SDL_Surface* screen, DemoRun& run, FPSmanager* pace);
// Frees all cubes.
void demo_end(DemoRun& run);
