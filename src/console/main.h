// SPDX-License-Identifier: MIT
// Program entry, display set-up and the diagnostic views.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>
#include <SDL_framerate.h>

#include "frames.h"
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

// Exit status of a mode that is missing arguments or whose data failed to load.
constexpr int USAGE_STATUS = 2;
constexpr int MANY_CUBES = 26;
constexpr int CUBES_TEST_FRAMES = 100;

// The diagnostic views, one frame at a time. A *_frame call takes the pending
// events, draws, flips, clears, waits for the pace (skipped when pace is
// null), counts the frame and gives the frame-rate report. It returns
// VIEW_GO_ON to go on, 0 when a key or button ended the view after this frame,
// -1 at once on the window's close (nothing drawn, nothing counted).
constexpr int VIEW_GO_ON = 1;

// Orthographic spinning view centred on the screen: the model turns about its
// vertical axis and slowly recedes.
struct SpinView {
    Matrix camera;
    Fixed ax, ay, az;
    Fixed z;
    Fixed size;
};
void spin_view_start(SpinView& view, Fixed size);
// One frame on: turns and moves the view, then builds the model matrix.
void spin_view_step(SpinView& view, Matrix& model);

struct SpriteTest {
    SpinView view;
    uint32_t count;  // frame counter of the frame-rate report, 1 in the first frame
    FrameRate rate;
};
void test_sprite_start(SpriteTest& state, Sprite& sprite);
void test_sprite_draw(SDL_Surface* screen, SpriteTest& state, const Sprite& sprite);
int test_sprite_frame(SDL_Surface* screen, SpriteTest& state, Sprite& sprite, FPSmanager* pace);

struct SpritesTest {
    Matrix view;
    uint32_t count;
    FrameRate rate;
};
void test_sprites_start(SpritesTest& state);
void test_sprites_draw(SDL_Surface* screen, SpritesTest& state, Sprite* sprites, int n);
int test_sprites_frame(SDL_Surface* screen, SpritesTest& state, Sprite* sprites, int n, FPSmanager* pace);

struct CubesTest {
    SpinView view;
    Compound joined;
    std::vector<Frame> frames;  // CUBES_TEST_FRAMES pre-rendered frames of the joined explosion
    int k;                      // explosion frame drawn in the next frame
    int d;                      // direction of k
    uint32_t count;
    FrameRate rate;
};
void cubes_test_start(CubesTest& state);
void cubes_test_draw(SDL_Surface* screen, CubesTest& state);
int cubes_test_frame(SDL_Surface* screen, CubesTest& state, FPSmanager* pace);
// Gives back the frames and the joined compound.
void cubes_test_end(CubesTest& state);
