// SPDX-License-Identifier: MIT
#include "support.h"

#include <fstream>
#include <stdlib.h>

#include "console/level.h"
#include "console/main.h"

// A suite started by hand, outside ctest, also keeps its best scores in the
// build tree's private data home, never in the player's.
namespace {
// Supplies what the suites share: reference fixed-point products, sample figures, surfaces,
// temporary directories, SDL input and an in-process run of the game. Simulated keys go through
// SDL's own queue, which the display fixture empties before and after each test. The data home is
// set during static initialisation, and the final 0 keeps a value that the environment already
// has.
[[maybe_unused]] const int private_data_home = setenv("VOLLEY_DATA_HOME", VOLLEY_TEST_DATA_HOME, 0);
}

bool same(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

namespace {

// The shift follows the full 64-bit product and rounds down, not towards zero: -1 times 1 gives -1
// >> 16 = -1. Unsigned sums of these terms wrap without undefined behaviour.
uint32_t term(int64_t a, int64_t b) { return static_cast<uint32_t>((a * b) >> 16); }

}  // namespace

Matrix plain_mm(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            uint32_t sum = 0;
            for (int k = 0; k < 4; ++k) sum += term(a.m[r][k], b.m[k][c]);
            out.m[r][c] = static_cast<Fixed>(sum);
        }
    return out;
}

// The point is a row vector, so row 3 of the matrix is the translation, weighted by w.
Point plain_mp(const Matrix& m, const Point& p) {
    const int64_t in[4] = {p.x, p.y, p.z, p.w};
    Fixed out[4];
    for (int c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int k = 0; k < 4; ++k) sum += term(in[k], m.m[k][c]);
        out[c] = static_cast<Fixed>(sum);
    }
    return Point{out[0], out[1], out[2], out[3]};
}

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

Figure offset_cube() {
    Figure cube{};
    make_cube(cube);
    Matrix m;
    rotate(2000, 5000, 9000, 0, m);
    m.m[3][0] = F(3.3);
    m.m[3][1] = F(-1.7);
    m.m[3][2] = F(20.1);
    apply_mf(cube, m, cube);
    return cube;
}

Surface make_surface() {
    return Surface(SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0), SDL_FreeSurface);
}

Uint16 pixel(const SDL_Surface* s, int x, int y) {
    // Rows are pitch bytes apart, which may be more than two bytes per pixel, so the row offset is
    // added before the cast.
    return reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

int lit_pixels(const SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) n += pixel(s, x, y) != 0;
    return n;
}

TempDir::TempDir() {
    // mkdtemp fills in the X's in place. On failure path stays empty, and the destructor then
    // removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "volley-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        path = pattern;
    else
        ADD_FAILURE() << "cannot make a directory like " << pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the program.
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

void TempDir::touch(const std::string& name) const { std::ofstream(path / name).flush(); }

void push_event(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }

void push_key(Uint8 type, SDLKey sym) { push_event(key_event(type, sym)); }

void push_quit() { push_event(quit_event()); }

void drain_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {}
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

MainOutcome run_main_captured(std::vector<std::string> args) {
    // The insert may move the strings, so their pointers are collected only afterwards.
    args.insert(args.begin(), "volley");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int status = run_main(static_cast<int>(args.size()), argv.data());
    return {status, testing::internal::GetCapturedStdout()};
}

void SweepingPlayer::before(uint32_t frame) {
    const int f = frame % 90 == 0 ? 0 : 1;
    if (f != fire) push_key(f ? SDL_KEYDOWN : SDL_KEYUP, SDLK_a);
    // Frame 1 gives t = 0. The crosshair goes right for t 0 to 79, left for 80 to 239, right for
    // 240 to 399: half a sweep, then whole ones. Vertically the lengths are 50 and 100.
    const uint32_t t = frame - 1;
    const int x = t < 80 ? 1 : ((t - 80) / 160) % 2 == 0 ? -1 : 1;
    const int y = t < 50 ? 1 : ((t - 50) / 100) % 2 == 0 ? -1 : 1;
    // dx and dy start at 0, a value x and y never take, so the first call pushes both directions.
    if (x != dx) push_key(SDL_KEYDOWN, x > 0 ? SDLK_RIGHT : SDLK_LEFT);
    if (y != dy) push_key(SDL_KEYDOWN, y > 0 ? SDLK_DOWN : SDLK_UP);
    fire = f;
    dx = x;
    dy = y;
}
