// Helpers shared by the test suites.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include "matrix.h"
#include "support_events.h"

// A fixed-point value written as a decimal: F(1.5) == 98304.
constexpr Fixed F(double v) { return static_cast<Fixed>(v * 65536.0); }

// Bit for bit equal.
bool same(const Matrix& a, const Matrix& b);
bool same(const Point& a, const Point& b);

Matrix identity();
Matrix translation(Fixed x, Fixed y, Fixed z);

// Event queue: a failed push fails the test.
void push_event(SDL_Event e);
void push_key(Uint8 type, SDLKey sym);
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
