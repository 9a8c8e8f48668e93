// SPDX-License-Identifier: MIT
// Helpers shared by the test suites.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/figures.h"
#include "console/matrix.h"
#include "support_events.h"

// A fixed-point value written as a decimal: F(1.5) == 98304.
constexpr Fixed F(double v) { return static_cast<Fixed>(v * 65536.0); }

// Bit for bit equal.
bool same(const Matrix& a, const Matrix& b);
bool same(const Point& a, const Point& b);

// Products written out term by term, as a check on the game's own: each
// term a 64-bit product shifted right by 16, the sums wrapping in 32 bits.
Matrix plain_mm(const Matrix& a, const Matrix& b);
Point plain_mp(const Matrix& m, const Point& p);

Matrix identity();
Matrix translation(Fixed x, Fixed y, Fixed z);

// A cube away from the origin with fractional coordinates, so that
// recentring and drifting show every rounding.
Figure offset_cube();

// A 320x240 16-bit (5-6-5) surface in memory, laid out like the screen.
using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
Surface make_surface();
Uint16 pixel(const SDL_Surface* s, int x, int y);
int lit_pixels(const SDL_Surface* s);

// A fresh directory under the system's temporary one, removed with its
// contents at the end of the scope.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The directory with a trailing slash, as the loaders take a prefix.
    std::string prefix() const { return path.string() + "/"; }
    void touch(const std::string& name) const;
};

// Event queue: a failed push fails the test.
void push_event(SDL_Event e);
void push_key(Uint8 type, SDLKey sym);

// A player: fire held and let go every 90 frames, the crosshair sweeping
// right and left, down and up, so both the shots and the moves count.
// before() pushes its keys for the frame about to run.
struct SweepingPlayer {
    int fire = 0, dx = 0, dy = 0;
    void before(uint32_t frame);
};
void push_quit();
void drain_events();

// A 320x240 16-bit display on the dummy driver for the whole suite. Each test
// starts with an empty event queue, released pads and no window close
// pending, and leaves the queue empty and the close cleared behind.
class DisplayTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
    static SDL_Surface* screen;
};

// run_main in this process, its standard output captured; only for runs
// that end before the display opens.
struct MainOutcome {
    int status;
    std::string out;
};
MainOutcome run_main_captured(std::vector<std::string> args);
