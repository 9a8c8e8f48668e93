// SPDX-License-Identifier: MIT
// Pre-rendered animation frames, their depth-faded drawing, and the
// frame-rate report that every loop gives.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "models.h"

struct Frame {
    int32_t nlines;
    Point* points;  // 2 * nlines; segment i runs from points[2i] to points[2i+1]
};

// Projected depths a segment may have at both ends to be drawn: in front of
// the eye and nearer than 1000.0. The level checker judges by the same rule.
constexpr Fixed MAX_DRAW_DEPTH = 65535999;
inline bool depth_visible(Fixed z) { return z > 0 && z <= MAX_DRAW_DEPTH; }

constexpr Fixed EMPTY_BOX_MIN = 2147483646;
constexpr Fixed EMPTY_BOX_MAX = -2147483646;

void render_compound(Compound& comp, Frame* frames, int n);
int frame_size(const Frame& frame);
void free_frame(Frame& frame);
void draw_frame(SDL_Surface* surface, const Matrix& m, const Matrix& camera, const Frame& frame);
void draw_frame_fade_z(SDL_Surface* surface, const Matrix& m, const Matrix& camera, const Frame& frame, Point& bbox_min,
                       Point& bbox_max, Fixed near_depth, Fixed far_depth);
// Grey level of a segment whose two pre-divide depths are z1 and z2.
uint8_t fade_level(Fixed z1, Fixed z2, Fixed near_depth, Fixed far_depth);

// Frame-rate report: "%lu frames in %li secs = %ffps\n" about once a second.
// Times are monotonic wall-clock microseconds.
struct FrameRate {
    int64_t start;
    int64_t last_report;
};
int64_t clock_us();
void frame_rate_start(FrameRate& fr);
// Called after each displayed frame with the loop's (already advanced) frame count.
void frame_rate_report(FrameRate& fr, uint32_t count);
