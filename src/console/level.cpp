// SPDX-License-Identifier: MIT
// Input mapping, the level loop and the level-list flow.
#include "level.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls.h"
#include "frames.h"
#include "game.h"
#include "menu.h"
#include "player/hud.h"
#include "player/level_records.h"
#include "player/music.h"
#include "player/replay.h"
#include "player/sound.h"
#include "sprites.h"

namespace {

// Fixed keeps 16 fraction bits, so 2 pixels are 2 * 65536 = 131072.
constexpr Fixed NORMAL_SPEED = 131072;  // 2.0 pixels per frame
constexpr Fixed FAST_SPEED = 262144;    // 4.0

// A moving crosshair keeps its direction and takes the new step at once.
void change_speed(Fixed new_speed, Point& velocity, Fixed& speed) {
    // The step is stored even when the crosshair is at rest, so that the next press already uses
    // it. On a moving axis the sign is kept: a velocity.x of -131072 becomes -262144 when the fast
    // speed comes in, while an axis at 0 stays at 0.
    speed = new_speed;
    if (velocity.x != 0) velocity.x = velocity.x > 0 ? new_speed : fixneg(new_speed);
    if (velocity.y != 0) velocity.y = velocity.y > 0 ? new_speed : fixneg(new_speed);
}

// Direction of each stick button as (x, y) signs; screen y grows downward.
constexpr int STICK_DX[STICK_POSITIONS] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr int STICK_DY[STICK_POSITIONS] = {-1, -1, 0, 1, 1, 1, 0, -1};

Fixed signed_step(int sign, Fixed speed) {
    if (sign > 0) return speed;
    if (sign < 0) return fixneg(speed);
    return 0;
}

// Kept outside LevelRun because it must outlast a run: run.quit ends one level and the flow goes
// on to its score, while this flag makes run_level_menu and run_level_list return as well.
bool window_closed = false;

}  // namespace

void process_event(const SDL_Event& event, Point& velocity, Fixed& speed, uint8_t& fire, uint8_t& quit) {
    switch (event.type) {
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case KEY_QUIT_TOO:
        case KEY_QUIT: quit = 1; break;
        case KEY_FIRE: fire = 1; break;
        case KEY_FAST: change_speed(FAST_SPEED, velocity, speed); break;
        case SDLK_UP: velocity.y = fixneg(speed); break;
        case SDLK_DOWN: velocity.y = speed; break;
        case SDLK_RIGHT: velocity.x = speed; break;
        case SDLK_LEFT: velocity.x = fixneg(speed); break;
        default: break;
        }
        break;
    case SDL_KEYUP:
        switch (event.key.keysym.sym) {
        case KEY_FIRE: fire = 0; break;
        case KEY_FAST: change_speed(NORMAL_SPEED, velocity, speed); break;
        case SDLK_UP:
        case SDLK_DOWN: velocity.y = 0; break;
        case SDLK_RIGHT:
        case SDLK_LEFT: velocity.x = 0; break;
        default: break;
        }
        break;
    case SDL_JOYBUTTONDOWN: {
        const int button = event.jbutton.button;
        if (button < STICK_POSITIONS) {
            stick_press(button, speed, velocity);
        } else if (button == BUTTON_QUIT) {
            quit = 1;
        } else if (button == BUTTON_FAST) {
            change_speed(FAST_SPEED, velocity, speed);
        } else if (button == BUTTON_FIRE) {
            fire = 1;
        }
        break;
    }
    case SDL_JOYBUTTONUP: {
        const int button = event.jbutton.button;
        if (button < STICK_POSITIONS)
            stick_release(button, velocity);
        else if (button == BUTTON_FAST)
            change_speed(NORMAL_SPEED, velocity, speed);
        else if (button == BUTTON_FIRE)
            fire = 0;
        break;
    }
    default: break;
    }
}

// Both axes are overwritten, so rolling from up-left (button 1) to left (button 2) gives (-step,
// 0) and ends the upward movement without waiting for the release of button 1.
void stick_press(int button, Fixed step, Point& velocity) {
    if (button < 0 || button >= 8) return;
    velocity.x = signed_step(STICK_DX[button], step);
    velocity.y = signed_step(STICK_DY[button], step);
}

void stick_release(int button, Point& velocity) {
    // Only the axis (or axes) the released position alone was driving stop,
    // so the stick can roll between neighbours without a halt.
    if (button < 0 || button >= 8) return;
    // Up or down was released. If x is moving, a diagonal or sideways press has already taken over
    // and must not be halted: up, then up-left, then the release of up leaves (-step, -step) as it
    // is.
    if (STICK_DX[button] == 0) {
        if (velocity.x == 0) velocity.y = 0;
    } else if (STICK_DY[button] == 0) {
        if (velocity.y == 0) velocity.x = 0;
    } else if (velocity.x != 0 && velocity.y != 0) {
        // A diagonal stops just when both axes still move. If one is 0, a straight neighbour was
        // pressed in the meantime and now owns the movement.
        velocity.x = velocity.y = 0;
    }
}

void play_camera(Matrix& camera) {
    Matrix projection;
    Matrix centre;
    perspective(90007, 93185, projection);
    translate(int_to_fixed(160), int_to_fixed(120), 0, 0, centre);
    apply_mm(projection, centre, camera);
}

bool make_path(char (&path)[PATH_SIZE], const char* prefix, const char* name, size_t name_max) {
    const size_t plen = std::strlen(prefix);
    // The bounded length lets a name fill its whole array without a terminator and still not be
    // read past its end.
    const size_t nlen = strnlen(name, name_max);
    // One byte is kept for the terminator: a prefix of 200 characters takes a name of 55, and one
    // of 56 is refused with path left untouched.
    if (plen + nlen > PATH_SIZE - 1) {
        std::printf("Path too long: %s%.*s\n", prefix, static_cast<int>(nlen), name);
        return false;
    }
    // Neither copy below brings a terminator; the zeros written here supply it.
    std::memset(path, 0, sizeof path);
    std::memcpy(path, prefix, plen);
    std::memcpy(path + plen, name, nlen);
    return true;
}

void note_window_close() { window_closed = true; }
bool window_close_requested() { return window_closed; }
void clear_window_close() { window_closed = false; }

// ---------------------------------------------------------------------------
// Levels.

void reset_level(Level& level) {
    // Hides the sprites and leaves the rest of their state alone. Marks such as destroyed from an
    // earlier attempt are cleared later, by changes that have reinitialize set to 1.
    if (level.sprites == nullptr) return;
    for (int i = 0; i < level.nsprites; ++i) level.sprites[i].visible = 0;
}

void apply_change(Level& level, int index) {
    if (level.changes == nullptr || index < 0 || index >= level.nchanges) return;
    const Change& change = level.changes[index];
    if (level.sprites == nullptr || change.sprite < 0 || change.sprite >= level.nsprites) return;
    Sprite& sprite = level.sprites[change.sprite];
    // A sprite that was hit or has passed the camera ignores later changes, so an ordinary move in
    // the level's script can neither bring it back nor disturb its explosion.
    if (sprite.destroyed == 1 && change.reinitialize == 0) return;
    if (change.reinitialize == 1) {
        sprite.destroyed = 0;
        sprite.playing = 0;
        sprite.frame = 0;
        sprite.target_locked = 0;
    }
    sprite.visible = change.visibility;
    sprite.matrix = change.matrix;
    // The loader sizes every chain alike; the bound only guards a hand-built level.
    const int n = std::min(change.nmatrices, sprite.nmatrices);
    if (n <= 0) return;
    // The values are copied into the sprite's own arrays. The change keeps its arrays for
    // free_change and can be applied again when the level is retried.
    if (change.initial != nullptr && sprite.msprites != nullptr) std::copy_n(change.initial, n, sprite.msprites);
    if (change.deltas != nullptr && sprite.mdeltas != nullptr) std::copy_n(change.deltas, n, sprite.mdeltas);
}

void free_change(Change& change) {
    std::free(change.initial);
    std::free(change.deltas);
    // Cleared pointers make a second call harmless, as free accepts null.
    change.initial = nullptr;
    change.deltas = nullptr;
}

// The contents go before the arrays that hold them. The counts are left as they are, so code that
// walks these arrays must test the pointer first, as the loops here do. The level must have been
// zero-initialised or filled consistently before it comes here.
void free_level(Level& level) {
    if (level.changes != nullptr) {
        for (int i = 0; i < level.nchanges; ++i) free_change(level.changes[i]);
    }
    std::free(level.changes);
    level.changes = nullptr;
    if (level.sprites != nullptr) {
        for (int i = 0; i < level.nsprites; ++i) free_sprite(level.sprites[i]);
    }
    std::free(level.sprites);
    level.sprites = nullptr;
}

// The run keeps a pointer to the level, not a copy, so the level must outlive it. With last_frame
// 0 the result is false and no frame may be played; with 1 exactly one is.
bool level_run_start(LevelRun& run, Level& level) {
    run.level = &level;
    run.speed = NORMAL_SPEED;
    run.fire = 0;
    run.quit = 0;
    frame_rate_start(run.rate);
    run.crosshair = Point{int_to_fixed(160), int_to_fixed(120), 0, 0};
    run.velocity = Point{0, 0, 0, 0};
    play_camera(run.camera);
    run.frame = 1;
    run.cursor = 0;
    run.locks = 0;
    run.total = 0;
    pause_reset(run.pause);
    replay_run_begin(run);
    return static_cast<uint32_t>(level.last_frame) >= 1u;
}

// The picture of the level as it stands, nothing advanced and no box
// changed: what the last frame showed, for the still of a pause.
void redraw_level(SDL_Surface* screen, const LevelRun& run) {
    const Level& level = *run.level;
    const int nsprites = level.sprites != nullptr ? level.nsprites : 0;
    for (int i = 0; i < nsprites; ++i) {
        const Sprite& sprite = level.sprites[i];
        if (sprite.visible != 1) continue;
        const Frame* frame = current_frame(sprite);
        if (frame == nullptr) continue;
        Point lo, hi;
        draw_frame_fade_z(screen, sprite.matrix, run.camera, *frame, lo, hi, level.min_fade_depth,
                          level.max_fade_depth);
        if (sprite.target_locked == 1) draw_target_lock_scaled(screen, sprite.bbox_min, sprite.bbox_max);
    }
    draw_crosshair(screen, run.crosshair);
    hud_draw(screen, run, 0);
}

namespace {

// A pause that has just ended is left out of the frame-rate report's time.
void leave_pause_out(PauseState& pause, FrameRate& rate) {
    if (pause.resumed_after_us == 0) return;
    // Both time marks move forward by the length of the pause, so differences measured from them
    // no longer contain it. Clearing the value afterwards keeps the same pause from being taken
    // out twice.
    rate.start += pause.resumed_after_us;
    rate.last_report += pause.resumed_after_us;
    pause.resumed_after_us = 0;
}

}  // namespace

bool level_run_frame(SDL_Surface* screen, LevelRun& run, FPSmanager* pace) {
    Level& level = *run.level;

    SDL_Event event;
    while (poll_event(&event)) {
        if (event.type == SDL_QUIT) {
            // The window's close ends the level like the quit control.
            note_window_close();
            run.quit = 1;
        }
        if (pause_event(event, run.pause)) continue;
        if (!replay_input(event, run.frame)) continue;
        process_event(event, run.velocity, run.speed, run.fire, run.quit);
    }
    if (run.quit == 1) return false;
    if (run.pause.paused) {
        if (!run.pause.frozen) {
            redraw_level(screen, run);
            pause_freeze(screen, run.pause);
        }
        pause_show(screen);
        if (pace != nullptr) SDL_framerateDelay(pace);
        return true;
    }
    leave_pause_out(run.pause, run.rate);
    // A replay being watched gives the inputs of the frame it recorded them in.
    SDL_Event recorded;
    while (replay_next_input(run.frame, recorded)) process_event(recorded, run.velocity, run.speed, run.fire, run.quit);
    if (run.quit == 1) return false;

    uint32_t fired = 0;
    int locked = 0;
    int missed = 0;
    const int nsprites = level.sprites != nullptr ? level.nsprites : 0;
    for (int i = 0; i < nsprites; ++i) {
        Sprite& sprite = level.sprites[i];
        if (sprite.visible != 1) continue;
        advance_sprite(sprite);
        if (sprite.visible == 0) continue;
        const Frame* frame = current_frame(sprite);
        if (frame == nullptr) continue;  // nothing to show, nothing to hit
        draw_frame_fade_z(screen, sprite.matrix, run.camera, *frame, sprite.bbox_min, sprite.bbox_max,
                          level.min_fade_depth, level.max_fade_depth);
        if (sprite.bbox_min.z < 0) {              // passed the camera
            if (sprite.destroyed == 0) ++missed;  // a hit one is still exploding
            sprite.visible = 0;
            sprite.destroyed = 1;
            if (sprite.target_locked == 1) {
                sprite.target_locked = 0;
                --run.locks;
            }
            continue;
        }
        if (sprite.target_locked == 1) draw_target_lock_scaled(screen, sprite.bbox_min, sprite.bbox_max);
        if (run.fire == 1) {
            if (run.locks < level.max_targets && sprite.target_locked == 0 && sprite.playing == 0 &&
                within_box(run.crosshair, sprite.bbox_min, sprite.bbox_max)) {
                sprite.target_locked = 1;
                ++run.locks;
                ++locked;
            }
        } else if (sprite.target_locked == 1) {
            sprite.target_locked = 0;
            sprite.playing = 1;
            sprite.frame = 0;
            sprite.destroyed = 1;
            sprite.anim = sprite.hit_anim;
            --run.locks;
            ++fired;
        }
    }
    const uint32_t volley = fired * fired;
    // One lock tone a frame, at the count reached.
    if (locked > 0) sound_lock(run.locks, level.max_targets);
    if (fired > 0) sound_volley(static_cast<int>(fired));
    if (missed > 0) sound_missed();

    run.crosshair.x = fixadd(run.crosshair.x, run.velocity.x);
    run.crosshair.y = fixadd(run.crosshair.y, run.velocity.y);
    if (run.fire != 1) run.locks = 0;
    draw_crosshair(screen, run.crosshair);

    const int nchanges = level.changes != nullptr ? level.nchanges : 0;
    while (run.cursor < nchanges && static_cast<uint32_t>(level.changes[run.cursor].frame) == run.frame) {
        apply_change(level, run.cursor);
        ++run.cursor;
    }
    hud_draw(screen, run, fired);

    // Without a screen the frame is played unseen: the boxes the hit tests
    // read come from the projection, not from pixels.
    if (screen != nullptr) {
        SDL_Flip(screen);
        SDL_FillRect(screen, nullptr, 0);
    }
    if (pace != nullptr) SDL_framerateDelay(pace);

    ++run.frame;
    frame_rate_report(run.rate, run.frame);
    run.total = static_cast<int>(static_cast<uint32_t>(run.total) + volley);
    replay_frame_played(run);
    return run.frame <= static_cast<uint32_t>(level.last_frame);
}

int run_level(SDL_Surface* screen, Level& level) {
    LevelRun run;
    const bool any = level_run_start(run, level);
    // SDL delivers button events just for a joystick that has been opened; without one the call
    // fails and the keyboard still works.
    SDL_JoystickOpen(0);
    FPSmanager pace;
    SDL_initFramerate(&pace);
    SDL_setFramerate(&pace, 60);
    pause_prepare(screen);
    if (any) {
        while (level_run_frame(screen, run, &pace)) {}
    }
    replay_run_over(run);
    return run.total;
}

// ---------------------------------------------------------------------------
// Level lists: levels in order, with result levels and retry menus.
namespace {

// A result level is shown, with its phrase, when it can be read; its score
// is not used.
void play_result_level(SDL_Surface* screen, const char* prefix, bool won) {
    char path[PATH_SIZE];
    if (!make_path(path, prefix, won ? "sucess" : "failure", PATH_SIZE)) return;
    Level result{};
    if (read_level(path, result, prefix) == 0) {
        sound_result(won);
        run_level(screen, result);
    }
    // Runs after a failed read as well, to release whatever was loaded by then; the
    // zero-initialised Level makes that possible.
    free_level(result);
}

int choose(SDL_Surface* screen, const char* const* items, int nitems) {
    const int choice = run_menu(screen, items, nitems);
    // A choice outside the list is printed with an empty text instead of indexing past the items.
    std::printf("%i: %s\n", choice, choice >= 0 && choice < nitems ? items[choice] : "");
    return choice;
}

}  // namespace

int run_level_menu(SDL_Surface* screen, Level& level, const char* prefix, int has_next) {
    static const char* const retry_items[] = {"try again", "quit"};
    static const char* const next_items[] = {"next level", "quit"};
    for (;;) {
        if (window_close_requested()) return -1;
        reset_level(level);
        records_attempt();
        replay_attempt(level);
        music_play_level();
        const int score = run_level(screen, level);
        if (window_close_requested()) return -1;
        std::printf("Score %i / %i\n", score, level.score);
        const bool won = score >= level.score;
        replay_keep(records_result(score, level.score));
        play_result_level(screen, prefix, won);
        records_result_done();
        if (window_close_requested()) return -1;
        if (won) {
            if (has_next != 1) return 1;
            return choose(screen, next_items, 2);
        }
        if (choose(screen, retry_items, 2) != 0) return -1;
    }
}

void run_level_list(SDL_Surface* screen, LevelNames& names, int count, const char* prefix) {
    count = std::min(count, MAX_LEVELS);
    char path[PATH_SIZE];
    for (int i = 0; i < count; ++i) {
        if (window_close_requested()) return;
        // A level that cannot be read is skipped: the campaign goes on with
        // the next one, as a player would expect.
        if (!make_path(path, prefix, names[i], LEVEL_NAME_SIZE)) continue;
        std::printf("Level %i: %s\n", i, path);
        Level level{};
        replay_load_begin();
        const bool read = read_level(path, level, prefix) == 0;
        replay_load_end(path, read);
        if (!read) {
            free_level(level);
            continue;
        }
        records_level(path, level);
        records_list_level(i, count);
        music_choose_level(path);
        const int r = run_level_menu(screen, level, prefix, i < count - 1 ? 1 : 0);
        free_level(level);
        if (r != 0) return;
    }
}
