// SPDX-License-Identifier: MIT
// What a level says to the player besides the heads-up display: its name
// and first comment line at its start, a marker on the edge where the
// crosshair left the screen, a sign while the sound is muted, and REPLAY
// with the run's score while a kept run is watched. Drawn last, over the
// display; nothing here reads or changes the state of play.
#pragma once

#include <cstddef>
#include <cstdint>

#include <SDL.h>

struct LevelRun;

// The introduction shows for this many frames of a level (2.5 seconds).
constexpr uint32_t INTRO_FRAMES = 150;

// The level file about to be played: its name and comment are read now,
// never during play. Null or "" forgets the level.
void signs_level(const char* path);
// An attempt at that level starts: the introduction shows from its first frame.
void signs_attempt();
// A kept run is watched, and scored score; off when it is over.
void signs_watching(bool on, int score);

// Over a frame of a level, after the display (result: a result screen,
// which has no introduction).
void signs_draw(SDL_Surface* screen, const LevelRun& run, bool result);
// Over a frame of a menu, after the menu's own drawing.
void signs_menu_draw(SDL_Surface* screen);
// The muted sign, when the sound is muted.
void signs_muted(SDL_Surface* screen);

// Brightness 0 to 255 of the introduction in a frame of a level (from 1):
// up in a few frames, held, down over the last half second, 0 after.
int intro_brightness(uint32_t frame);

// Where the crosshair's marker goes when its centre (x, y) is off the
// 320 x 240 screen: a point just inside the edge, and the direction (each
// -1, 0 or 1) it points in, towards the crosshair.
struct EdgeMarker {
    bool shown;
    int x, y;
    int dx, dy;
};
EdgeMarker edge_marker(int x, int y);

// The level's first comment line without its '#' and the blanks about it;
// false (and "") when the file has none or cannot be read.
bool level_comment(const char* path, char* out, std::size_t size);
// The level's name as the player sees it: the file's name without its
// directory and "level_", '_' as spaces.
void level_title(const char* path, char* out, std::size_t size);
