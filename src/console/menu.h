// SPDX-License-Identifier: MIT
// The turning 3D text menu and the game flow through campaigns and levels.
#pragma once

#include <cstdint>
#include <dirent.h>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_framerate.h>

#include "sprites.h"

int make_menu(const char* const* items, int nitems, Sprite*& sprites);
int show_menu(SDL_Surface* screen, Sprite* sprites, int nsprites, int nitems);

void menu(SDL_Surface* screen, const char* prefix);
int main_menu(SDL_Surface* screen);
int campaign_menu(SDL_Surface* screen, const char* prefix);
int level_menu(SDL_Surface* screen, const char* prefix);
int campaign_file(const struct dirent* entry);
int level_file(const struct dirent* entry);

// One running menu, driven frame by frame by show_menu (or by a test).
struct MenuRun {
    Sprite* sprites;
    int nsprites;
    int nitems;
    int32_t selection;  // item index, -1 after a quit input
    int32_t target;     // wheel angle the current movement heads for
    int32_t wheel;      // wheel angle of the frame being drawn
    int32_t step;       // 0, +-262 (keys) or +-524 (stick)
    bool has_frames;    // some sprite has a frame to show, so a close can run its explosion
    uint32_t count;     // displayed frames plus one
    FrameRate rate;
    Matrix squash, depth, projection, centre;  // fixed parts of the view
};

constexpr int MENU_GOES_ON = -2;

void menu_run_start(MenuRun& run, Sprite* sprites, int nsprites, int nitems);
// One frame: events, draw, flip, clear, pace (skipped when pace is null),
// count and report. Returns MENU_GOES_ON, or the menu's result.
int menu_run_frame(SDL_Surface* screen, MenuRun& run, FPSmanager* pace);

// The wheel angle one item further round (direction +1) or back (-1).
int32_t next_menu_angle(int32_t angle, int nitems, int direction);

// Builds, shows and frees a menu of the given items; returns the choice.
int run_menu(SDL_Surface* screen, const char* const* items, int nitems);
void free_menu(Sprite* sprites, int nsprites);

// The data directory's file names that the filter accepts, in byte order.
// Returns -1 (and an empty list) when the directory cannot be scanned.
int list_data_files(const char* prefix, int (*filter)(const struct dirent*), std::vector<std::string>& names);
