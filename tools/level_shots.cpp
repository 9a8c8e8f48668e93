// SPDX-License-Identifier: MIT
// level_shots: pictures of a level in play, for the level documentation.
//
// Usage: level_shots LEVEL OUT_PREFIX FRAME...
//   Plays the level on SDL's current video driver (run it with
//   SDL_VIDEODRIVER=dummy) with a plain scripted player who takes the keys
//   two seconds before each picture: it holds fire and steers the crosshair
//   to the nearest sprite it has not locked yet, and lets go after the
//   picture, so each picture shows a volley being gathered. At each FRAME it
//   writes OUT_PREFIX-FRAME.bmp: the
//   picture that frame showed (sprites, lock markers, crosshair and heads-up
//   display). Run from the data directory's parent so the level finds its
//   shapes. Exit status 0, 1 when the level cannot be read or SDL cannot
//   start, 2 on a usage error.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "console/config.h"
#include "console/frames.h"
#include "console/game.h"
#include "console/level.h"
#include "console/sprites.h"
#include "player/hud.h"

namespace {

constexpr uint32_t TAKE_KEYS = 120;  // frames before a picture

void key(Uint8 type, SDLKey sym) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

struct Held {
    int dx = 0, dy = 0;
    bool fire = false, fast = false;
};

void hold(Held& held, const Held& want) {
    if (want.fire != held.fire) key(want.fire ? SDL_KEYDOWN : SDL_KEYUP, SDLK_a);
    if (want.fast != held.fast) key(want.fast ? SDL_KEYDOWN : SDL_KEYUP, SDLK_z);
    auto axis = [](int had, int wants, SDLKey minus, SDLKey plus) {
        if (had == wants) return;
        if (had != 0) key(SDL_KEYUP, had < 0 ? minus : plus);
        if (wants != 0) key(SDL_KEYDOWN, wants < 0 ? minus : plus);
    };
    axis(held.dx, want.dx, SDLK_LEFT, SDLK_RIGHT);
    axis(held.dy, want.dy, SDLK_UP, SDLK_DOWN);
    held = want;
}

double px(Fixed v) { return v / 65536.0; }

Held decide(const LevelRun& run, const std::vector<uint32_t>& frames) {
    const Level& level = *run.level;
    Held want;
    const bool playing = std::any_of(frames.begin(), frames.end(),
                                     [&](uint32_t f) { return run.frame <= f && f < run.frame + TAKE_KEYS; });
    if (!playing) return want;
    want.fire = true;
    const double cx = px(run.crosshair.x);
    const double cy = px(run.crosshair.y);
    double best = 1e9, tx = cx, ty = cy;
    for (int i = 0; i < level.nsprites; ++i) {
        const Sprite& s = level.sprites[i];
        if (s.visible != 1 || s.target_locked == 1 || s.playing != 0 || current_frame(s) == nullptr) continue;
        const double x = (px(s.bbox_min.x) + px(s.bbox_max.x)) / 2;
        const double y = (px(s.bbox_min.y) + px(s.bbox_max.y)) / 2;
        if (x < 4 || x > 316 || y < 4 || y > 236) continue;
        const double d = std::max(std::abs(x - cx), std::abs(y - cy));
        if (d < best) {
            best = d;
            tx = x;
            ty = y;
        }
    }
    want.dx = tx > cx + 1 ? 1 : tx < cx - 1 ? -1 : 0;
    want.dy = ty > cy + 1 ? 1 : ty < cy - 1 ? -1 : 0;
    want.fast = best < 1e9 && best > 6;
    return want;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: level_shots LEVEL OUT_PREFIX FRAME...\n");
        return 2;
    }
    std::vector<uint32_t> frames;
    for (int i = 3; i < argc; ++i) frames.push_back(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)));
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "level_shots: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    Level level{};
    if (screen == nullptr || read_level(argv[1], level) != 0) {
        std::fprintf(stderr, "level_shots: cannot play %s\n", argv[1]);
        free_level(level);
        SDL_Quit();
        return 1;
    }
    reset_level(level);
    LevelRun run{};
    Held held;
    bool more = level_run_start(run, level);
    while (more) {
        hold(held, decide(run, frames));
        const uint32_t shown = run.frame;
        more = level_run_frame(screen, run, nullptr);
        if (std::find(frames.begin(), frames.end(), shown) == frames.end()) continue;
        redraw_level(screen, run);
        const std::string out = std::string(argv[2]) + "-" + std::to_string(shown) + ".bmp";
        if (SDL_SaveBMP(screen, out.c_str()) != 0) std::fprintf(stderr, "level_shots: cannot write %s\n", out.c_str());
        SDL_FillRect(screen, nullptr, 0);
    }
    std::fprintf(stderr, "level_shots: %s scored %d\n", argv[1], run.total);
    free_level(level);
    SDL_Quit();
    return 0;
}
