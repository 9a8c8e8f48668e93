// SPDX-License-Identifier: MIT
#include "bench_support.h"

#include <cstdlib>

#include <SDL_gfxPrimitives.h>

#include "../tests/support_events.h"
#include "console/main.h"
#include "console/sprites.h"

extern "C" {
// The linker's --wrap binds these names to the library's own functions; C linkage keeps the names
// unmangled so they match.
int __real_aalineRGBA(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
int __real_aacircleRGBA(SDL_Surface* dst, Sint16 x, Sint16 y, Sint16 rad, Uint8 r, Uint8 g, Uint8 b, Uint8 a);

int __wrap_aalineRGBA(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint8 r, Uint8 g, Uint8 b,
                      Uint8 a) {
    if (recording != nullptr) recording->push_back(LibraryCall{LibraryCall::line, r, g, b, a, x1, y1, x2, y2});
    return __real_aalineRGBA(dst, x1, y1, x2, y2, r, g, b, a);
}

int __wrap_aacircleRGBA(SDL_Surface* dst, Sint16 x, Sint16 y, Sint16 rad, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    // The initialiser is positional, colours before coordinates: the radius lands in x2, where
    // replay_frame reads it back, and y2 is unused.
    if (recording != nullptr) recording->push_back(LibraryCall{LibraryCall::circle, r, g, b, a, x, y, rad, 0});
    return __real_aacircleRGBA(dst, x, y, rad, r, g, b, a);
}
}

FrameCalls* recording = nullptr;

// SDL reads both variables when its subsystems start, so they are set before the surface is made;
// the final 1 replaces values already in the environment.
SDL_Surface* open_bench_display() {
    // The game reads no environment; its benchmarks pick the headless driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return make_sdl_surface(320, 240);
}

namespace {

// Small generator of the field's own, so making a field does not move the
// game's generator (the cube's explosion draws from it).
uint32_t field_random(uint32_t& state) {
    // Arithmetic wraps modulo 2^32. The low bits of such a generator repeat soonest, so the shift
    // drops eight of them and leaves a 24-bit result.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A whole number between lo and hi as Fixed.
Fixed field_between(uint32_t& state, int lo, int hi) {
    // Both ends are included: lo -3 and hi 3 give remainders 0 to 6, hence -3 to 3. hi must not be
    // below lo.
    return int_to_fixed(lo + static_cast<int>(field_random(state) % static_cast<uint32_t>(hi - lo + 1)));
}

}  // namespace

void make_cube_field(CubeField& field, int n) {
    Level& level = field.level;
    level = Level{};
    level.min_fade_depth = int_to_fixed(120);
    level.max_fade_depth = int_to_fixed(560);
    level.max_targets = 8;
    level.last_frame = 0x7fffffff;
    level.score = 0;
    level.nsprites = n;
    // Raw memory, so each sprite goes through init_empty_sprite before anything else touches it.
    level.sprites = static_cast<Sprite*>(std::malloc(sizeof(Sprite) * static_cast<size_t>(n)));
    field.start.clear();
    // The fixed seed restarts the sequence on each call, so repeated runs of one build get the
    // same field for the same n.
    uint32_t state = 12345;
    Matrix unit;
    id(unit);
    for (int i = 0; i < n; ++i) {
        init_empty_sprite(level.sprites[i]);
        if (i == 0)
            make_cube_sprite(level.sprites[0]);
        else
            copy_sprite(level.sprites[i], level.sprites[0]);  // before sprite 0 has stages to pass on
    }
    for (int i = 0; i < n; ++i) {
        Sprite& s = level.sprites[i];
        // Inside the view: at depth z a screen half-width covers 160 * w
        // world units, w being the projection's 524/65536 * z + 0.2.
        const int z = 250 + static_cast<int>(field_random(state) % 301);
        // At z = 250, w is about 2.199, so hx is 307 and hy 219; at z = 550 they are 643 and 459.
        // Using 140 of the 160 half-width leaves a margin for the cube's own size.
        const double w = 524.0 / 65536.0 * z + 0.2;
        const int hx = static_cast<int>(140 * w);
        const int hy = static_cast<int>(100 * w);
        Matrix place, turn, size, spin;
        translate(field_between(state, -hx, hx), field_between(state, -hy, hy), int_to_fixed(z), 0, place);
        rotate(static_cast<Fixed>(field_random(state) & 0xffff), static_cast<Fixed>(field_random(state) & 0xffff), 0, 0,
               turn);
        // Each step is 256, 512 or 768, never zero, so every cube turns about both axes.
        rotate(256 * (1 + static_cast<int>(field_random(state) % 3)),
               256 * (1 + static_cast<int>(field_random(state) % 3)), 0, 0, spin);
        scale(int_to_fixed(14), int_to_fixed(14), int_to_fixed(14), 0, size);
        add_sprite_matrix(s, place, unit);
        add_sprite_matrix(s, turn, spin);
        add_sprite_matrix(s, size, unit);
        s.visible = 1;
        // Same order as the stages added above; restart_cube_field relies on it.
        field.start.push_back(place);
        field.start.push_back(turn);
        field.start.push_back(size);
    }
}

void restart_cube_field(CubeField& field) {
    Level& level = field.level;
    for (int i = 0; i < level.nsprites; ++i) {
        Sprite& s = level.sprites[i];
        // Sprite 2 takes back start[6], start[7] and start[8]. The spin matrices are not touched
        // here.
        for (int k = 0; k < 3; ++k) s.msprites[k] = field.start[3 * static_cast<size_t>(i) + k];
        s.visible = 1;
        s.playing = 0;
        s.frame = 0;
        s.anim = 0;
        s.target_locked = 0;
        s.destroyed = 0;
    }
}

void free_cube_field(CubeField& field) { free_level(field.level); }

void replay_frame(SDL_Surface* screen, const FrameCalls& calls) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    for (const LibraryCall& c : calls) {
        // Calling the real functions bypasses the recorder, which could otherwise append to the
        // very list being walked.
        if (c.kind == LibraryCall::line)
            __real_aalineRGBA(screen, c.x1, c.y1, c.x2, c.y2, c.r, c.g, c.b, c.a);
        else
            __real_aacircleRGBA(screen, c.x1, c.y1, c.x2, c.r, c.g, c.b, c.a);
    }
    // The flip comes before the clear, so the drawn frame is shown and the next starts on black.
    SDL_Flip(screen);
    SDL_FillRect(screen, nullptr, 0);
}

namespace {

// Crosshair sweep: right then left and right across the screen, down then
// up and down, so it passes over most of the play field.
int sweep_x(uint32_t frame) {
    // Frames count from 1; frame 0 would wrap round. Frames 1 to 80 go right, 81 to 240 left, 241
    // to 400 right.
    const uint32_t t = frame - 1;
    if (t < 80) return 1;
    return ((t - 80) / 160) % 2 == 0 ? -1 : 1;
}

int sweep_y(uint32_t frame) {
    // Frames 1 to 50 go down, 51 to 150 up, 151 to 250 down.
    const uint32_t t = frame - 1;
    if (t < 50) return 1;
    return ((t - 50) / 100) % 2 == 0 ? -1 : 1;
}

void push_key(Uint8 type, SDLKey key) {
    SDL_Event e = key_event(type, key);
    SDL_PushEvent(&e);
}

}  // namespace

void push_script_events(ScriptState& state, uint32_t frame, bool volleys) {
    // With volleys, fire is up only on multiples of 90: released at frame 90, pressed again at 91.
    const int fire = volleys ? (frame % 90 == 0 ? 0 : 1) : 1;
    if (fire != state.fire) push_key(fire ? SDL_KEYDOWN : SDL_KEYUP, SDLK_a);
    const int dx = sweep_x(frame);
    // Only changes are pushed, and a turn sends no key-up for the old direction. A fresh state
    // holds zeros, so the first frame presses fire, right and down.
    if (dx != state.dx) push_key(SDL_KEYDOWN, dx > 0 ? SDLK_RIGHT : SDLK_LEFT);
    const int dy = sweep_y(frame);
    if (dy != state.dy) push_key(SDL_KEYDOWN, dy > 0 ? SDLK_DOWN : SDLK_UP);
    state.fire = fire;
    state.dx = dx;
    state.dy = dy;
}
