// SPDX-License-Identifier: MIT
// Crosshair, lock markers, hit tests and the falling-cubes demo.
#include "game.h"

#include <cstdint>
#include <cstdio>

#include <SDL_gfxPrimitives.h>

#include "controls.h"
#include "level.h"
#include "player/sound.h"

namespace {

// SDL_gfx takes 16-bit coordinates; far-off values wrap as the library's
// callers have always passed them.
Sint16 px(int32_t v) { return static_cast<Sint16>(v); }

void crosshair_line(SDL_Surface* screen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    aalineRGBA(screen, px(x1), px(y1), px(x2), px(y2), 0, 255, 0, 255);
}

void lock_line(SDL_Surface* screen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    aalineRGBA(screen, px(x1), px(y1), px(x2), px(y2), 0, 170, 0, 255);
}

}  // namespace

int within_box(const Point& position, const Point& box_min, const Point& box_max) {
    if (!(box_min.x < position.x && position.x < box_max.x)) return 0;
    return box_min.y < position.y && position.y < box_max.y ? 1 : 0;
}

int within_dist(Fixed radius, const Point& a, const Point& b) {
    const int32_t dx = fixed_int(fixsub(a.x, b.x));
    const int32_t dy = fixed_int(fixsub(a.y, b.y));
    const int32_t r = fixed_int(radius);
    // Squares of whole pixels fit 32 bits; their sum may not, and wraps.
    const auto d = static_cast<int32_t>(static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy));
    return d > 0 && d < r * r ? 1 : 0;
}

void draw_crosshair(SDL_Surface* screen, const Point& position) {
    if (screen == nullptr) return;
    const int32_t x = fixed_int(position.x);
    const int32_t y = fixed_int(position.y);
    crosshair_line(screen, x - 12, y - 10, x - 12, y + 10);
    crosshair_line(screen, x + 12, y - 10, x + 12, y + 10);
    crosshair_line(screen, x - 12, y - 10, x - 10, y - 12);
    crosshair_line(screen, x - 12, y + 10, x - 10, y + 12);
    crosshair_line(screen, x + 12, y - 10, x + 10, y - 12);
    crosshair_line(screen, x + 12, y + 10, x + 10, y + 12);
    aacircleRGBA(screen, px(x), px(y), 2, 0, 255, 0, 255);
}

void draw_target_lock_scaled(SDL_Surface* screen, const Point& box_min, const Point& box_max) {
    if (screen == nullptr) return;
    const int32_t x0 = fixed_int(box_min.x);
    const int32_t y0 = fixed_int(box_min.y);
    const int32_t x1 = fixed_int(box_max.x);
    const int32_t y1 = fixed_int(box_max.y);
    lock_line(screen, x0, y0, x0, y1);
    lock_line(screen, x0, y0, x1, y0);
    lock_line(screen, x1, y1, x0, y1);
    lock_line(screen, x1, y1, x1, y0);
}

void draw_target_lock(SDL_Surface* screen, const Point& position) {
    const int32_t x = fixed_int(position.x);
    const int32_t y = fixed_int(position.y);
    lock_line(screen, x - 6, y - 4, x - 6, y + 4);
    lock_line(screen, x + 6, y - 4, x + 6, y + 4);
    lock_line(screen, x - 6, y - 5, x - 4, y - 5);
    lock_line(screen, x - 6, y + 5, x - 4, y + 5);
    lock_line(screen, x + 6, y - 5, x + 4, y - 5);
    lock_line(screen, x + 6, y + 5, x + 4, y + 5);
}

// ---------------------------------------------------------------------------
// The falling-cubes demo.
namespace {

constexpr Fixed DEMO_STEP = 131072;         // 2.0 pixels per frame, no fast speed
constexpr Fixed DEMO_NEAR_FADE = 65536000;  // 1000.0
constexpr Fixed DEMO_FAR_FADE = 32768000;   // 500.0: a hard cut, no gradual fade
constexpr int DEMO_MAX_LOCKS = 5;

}  // namespace

void demo_start(DemoRun& run) {
    init_empty_sprite(run.cubes[0]);
    make_cube_sprite(run.cubes[0]);
    init_sprite_fall_to_camera(run.cubes[0]);
    for (int i = 1; i < DEMO_CUBES; ++i) {
        init_empty_sprite(run.cubes[i]);
        copy_sprite(run.cubes[i], run.cubes[0]);
        init_sprite_fall_to_camera(run.cubes[i]);
    }
    run.crosshair = Point{int_to_fixed(160), int_to_fixed(120), 0, 0};
    play_camera(run.camera);
    run.quit = 0;
    run.fire = 0;
    run.locks = 0;
    run.velocity = Point{0, 0, 0, 0};
    pause_reset(run.pause);
}

void demo_event(const SDL_Event& event, DemoRun& run) {
    Point& v = run.velocity;
    switch (event.type) {
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case KEY_QUIT_TOO:
        case KEY_QUIT: run.quit = 1; break;
        case KEY_FIRE: run.fire = 1; break;
        case SDLK_UP: v.y = -DEMO_STEP; break;
        case SDLK_DOWN: v.y = DEMO_STEP; break;
        case SDLK_RIGHT: v.x = DEMO_STEP; break;
        case SDLK_LEFT: v.x = -DEMO_STEP; break;
        default: break;
        }
        break;
    case SDL_KEYUP:
        switch (event.key.keysym.sym) {
        case KEY_FIRE: run.fire = 0; break;
        case SDLK_UP:
        case SDLK_DOWN: v.y = 0; break;
        case SDLK_RIGHT:
        case SDLK_LEFT: v.x = 0; break;
        default: break;
        }
        break;
    case SDL_JOYBUTTONDOWN: {
        const int button = event.jbutton.button;
        std::printf("SDL_JOYBUTTONDOWN: %i\n", button);
        if (button < STICK_POSITIONS) {
            stick_press(button, DEMO_STEP, v);
        } else if (button == BUTTON_FIRE) {
            run.fire = 1;
        } else if (button == BUTTON_MENU_QUIT) {
            run.quit = 1;
        }
        break;
    }
    case SDL_JOYBUTTONUP: {
        const int button = event.jbutton.button;
        std::printf("SDL_JOYBUTTONUP: %i\n", button);
        if (button < STICK_POSITIONS)
            stick_release(button, v);
        else if (button == BUTTON_FIRE)
            run.fire = 0;
        break;
    }
    default: break;
    }
}

namespace {

// The demo as it stands, nothing moved and no box changed.
void redraw_demo(SDL_Surface* screen, const DemoRun& run) {
    for (const Sprite& cube : run.cubes) {
        const Frame* frame = current_frame(cube);
        if (frame == nullptr) continue;
        Point lo, hi;
        draw_frame_fade_z(screen, cube.matrix, run.camera, *frame, lo, hi, DEMO_NEAR_FADE, DEMO_FAR_FADE);
        if (cube.target_locked == 1) draw_target_lock_scaled(screen, cube.bbox_min, cube.bbox_max);
    }
    draw_crosshair(screen, run.crosshair);
}

}  // namespace

bool demo_frame(SDL_Surface* screen, DemoRun& run, FPSmanager* pace) {
    SDL_Event event;
    while (poll_event(&event)) {
        if (event.type == SDL_QUIT) {
            note_window_close();
            return false;
        }
        if (pause_event(event, run.pause)) continue;
        demo_event(event, run);
    }
    if (run.pause.paused) {
        if (run.quit != 0) return false;
        if (!run.pause.frozen) {
            redraw_demo(screen, run);
            pause_freeze(screen, run.pause);
        }
        pause_show(screen);
        if (pace != nullptr) SDL_framerateDelay(pace);
        return true;
    }

    int locked = 0;
    int fired = 0;
    for (Sprite& cube : run.cubes) {
        advance_sprite(cube);
        if (const Frame* frame = current_frame(cube)) {
            draw_frame_fade_z(screen, cube.matrix, run.camera, *frame, cube.bbox_min, cube.bbox_max, DEMO_NEAR_FADE,
                              DEMO_FAR_FADE);
        }
        if (cube.bbox_min.z < 0) {  // passed the camera
            cube.visible = 0;
            if (cube.target_locked == 1) {
                cube.target_locked = 0;
                --run.locks;
            }
            continue;
        }
        // Exploded, or passed the camera and now clear of it: a new fall.
        if (cube.visible == 0) init_sprite_fall_to_camera(cube);
        if (cube.target_locked == 1) draw_target_lock_scaled(screen, cube.bbox_min, cube.bbox_max);
        if (run.fire == 1) {
            if (run.locks < DEMO_MAX_LOCKS && cube.target_locked == 0 && cube.playing == 0 &&
                within_box(run.crosshair, cube.bbox_min, cube.bbox_max)) {
                cube.target_locked = 1;
                ++run.locks;
                ++locked;
            }
        } else if (cube.target_locked == 1) {
            cube.target_locked = 0;
            --run.locks;
            ++fired;
            if (cube.anim != cube.hit_anim) {
                cube.anim = cube.hit_anim;
                cube.frame = 0;
                cube.playing = 1;
            } else if (cube.playing == 0) {
                cube.playing = 1;
                cube.frame = 0;
            }
        }
    }

    if (locked > 0) sound_lock(run.locks, DEMO_MAX_LOCKS);
    if (fired > 0) sound_volley(fired);

    run.crosshair.x = fixadd(run.crosshair.x, run.velocity.x);
    run.crosshair.y = fixadd(run.crosshair.y, run.velocity.y);
    draw_crosshair(screen, run.crosshair);

    SDL_Flip(screen);
    SDL_FillRect(screen, nullptr, 0);
    if (pace != nullptr) SDL_framerateDelay(pace);
    return run.quit == 0;
}

void demo_end(DemoRun& run) {
    for (Sprite& cube : run.cubes) free_sprite(cube);
}

void game(SDL_Surface* screen) {
    DemoRun run{};
    demo_start(run);
    SDL_JoystickOpen(0);
    FPSmanager pace;
    SDL_initFramerate(&pace);
    SDL_setFramerate(&pace, 60);
    pause_prepare(screen);
    while (demo_frame(screen, run, &pace)) {}
    demo_end(run);
}
