// SPDX-License-Identifier: MIT
// Sprites: pre-rendered animations, a chain of matrix stages and play state.
#pragma once

#include <cstdint>

#include "frames.h"

struct Sprite {
    int32_t nanims;
    int32_t* nframes;
    Frame** anims;
    uint8_t* shared_anim;  // 1: frames belong to another sprite
    int32_t anim;
    int32_t frame;
    uint8_t playing;
    int32_t hit_anim;
    uint8_t target_locked;
    Point bbox_min;
    Point bbox_max;
    uint8_t destroyed;
    uint8_t visible;
    Matrix matrix;
    int32_t nmatrices;
    Matrix* msprites;
    Matrix* mdeltas;
};

constexpr int SPRITE_FRAMES = 100;

void init_empty_sprite(Sprite& sprite);
void make_sprite_from_figure(Sprite& sprite, const Figure& figure);
void make_cube_sprite(Sprite& sprite);
void copy_sprite(Sprite& destination, const Sprite& source);
void add_sprite_matrix(Sprite& sprite, const Matrix& m, const Matrix& delta);
void advance_sprite(Sprite& sprite);
void init_sprite_fall_to_camera(Sprite& sprite);
void print_sprite(const Sprite& sprite);
void free_sprite(Sprite& sprite);
void free_sprite_anims(Sprite& sprite);
void free_sprite_matrices(Sprite& sprite);

// The frame the sprite shows now, or null when it has none to show (a glyph
// that was never loaded, an animation without frames).
const Frame* current_frame(const Sprite& sprite);
