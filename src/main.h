// Program entry, display set-up and the diagnostic views.
#pragma once

#include <SDL.h>

#include "models.h"
#include "sprites.h"

SDL_Surface* make_sdl_surface(int width, int height);

int test_sprite(SDL_Surface* screen, Sprite& sprite);
int test_sprites(SDL_Surface* screen, Sprite* sprites, int n);
int cubes_test(SDL_Surface* screen);
void init_many_cubes(Compound* compounds);
int test_loading();

void draw_figure(SDL_Surface* surface, const Figure& fig);
void draw_compound(SDL_Surface* surface, const Compound& comp);

// The whole program; the executable's main only calls this.
int run_main(int argc, char** argv);
