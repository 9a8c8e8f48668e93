// Crosshair, lock markers, hit tests and the falling-cubes demo.
#pragma once

#include <SDL.h>

#include "sprites.h"

int within_box(const Point& position, const Point& box_min, const Point& box_max);
int within_dist(Fixed radius, const Point& a, const Point& b);
void draw_crosshair(SDL_Surface* screen, const Point& position);
void draw_target_lock_scaled(SDL_Surface* screen, const Point& box_min, const Point& box_max);
void draw_target_lock(SDL_Surface* screen, const Point& position);

void game(SDL_Surface* screen);
