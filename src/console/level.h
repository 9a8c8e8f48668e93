// SPDX-License-Identifier: MIT
// Input mapping, the level loop, and the level-list flow.
#pragma once

#include <cstddef>
#include <cstdint>

#include <SDL.h>
#include <SDL_framerate.h>

#include "config.h"
#include "desktop/pad_mapping.h"  // poll_event: every loop takes its events there
#include "player/pause_screen.h"

void process_event(const SDL_Event& event, Point& velocity, Fixed& speed, uint8_t& fire, uint8_t& quit);

// The console stick's buttons 0 to 7, shared by the level loop and the demo:
// a press sets both axes to the position's direction at the given step; a
// release stops only what that position alone was driving.
void stick_press(int button, Fixed step, Point& velocity);
void stick_release(int button, Point& velocity);

// The play camera: projection, then the move of the view axis to the screen
// centre (160, 120).
void play_camera(Matrix& camera);

int run_level(SDL_Surface* screen, Level& level);
void reset_level(Level& level);
void apply_change(Level& level, int index);
void free_change(Change& change);
void free_level(Level& level);

// One run of the level loop, kept apart from the loop so that a test can
// drive it frame by frame.
struct LevelRun {
    Level* level;
    uint32_t frame;  // number of the frame about to be played, from 1
    int cursor;      // next change to consider
    Point crosshair;
    Point velocity;
    Fixed speed;
    uint8_t fire;
    uint8_t quit;
    int locks;
    int total;
    Matrix camera;
    FrameRate rate;
    PauseState pause;
};

// Set-up of a run; false when the level has no frame to play.
bool level_run_start(LevelRun& run, Level& level);
// One frame: input, sprites, volley, crosshair, changes, flip, pace (skipped
// when pace is null), count. False when the run is over; the score is in total.
// With a null screen nothing is drawn and the run is the same.
// A paused frame shows the still and advances nothing, the frame count
// included, so a paused level ends exactly that much later.
bool level_run_frame(SDL_Surface* screen, LevelRun& run, FPSmanager* pace);
// The picture of the frame last played, nothing advanced: the still of a
// pause, and the tools' pictures of a level.
void redraw_level(SDL_Surface* screen, const LevelRun& run);

// A data file's path: the prefix with the name (at most name_max characters
// of it) appended, in a 256-byte buffer. A path that would not fit is
// reported and refused, never cut to some other file's name.
constexpr int PATH_SIZE = 256;
bool make_path(char (&path)[PATH_SIZE], const char* prefix, const char* name, size_t name_max);

void run_level_list(SDL_Surface* screen, LevelNames& names, int count, const char* prefix);
int run_level_menu(SDL_Surface* screen, Level& level, const char* prefix, int has_next);

// The window's close button: any loop that sees SDL_QUIT notes it, and the
// game flow then unwinds to the end of the program.
void note_window_close();
bool window_close_requested();
void clear_window_close();
