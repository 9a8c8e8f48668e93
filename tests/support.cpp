#include "support.h"

#include "level.h"

bool same(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

Matrix identity() {
    Matrix m;
    id(m);
    return m;
}

Matrix translation(Fixed x, Fixed y, Fixed z) {
    Matrix m;
    translate(x, y, z, 0, m);
    return m;
}

void push_event(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }

void push_key(Uint8 type, SDLKey sym) { push_event(key_event(type, sym)); }

void push_quit() { push_event(quit_event()); }

void drain_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

SDL_Surface* DisplayTest::screen = nullptr;

void DisplayTest::SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
}

void DisplayTest::TearDownTestSuite() { SDL_Quit(); }

void DisplayTest::SetUp() {
    drain_events();
    reset_pad_state();
    clear_window_close();
}

void DisplayTest::TearDown() {
    drain_events();
    clear_window_close();
}
