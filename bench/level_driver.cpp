// SPDX-License-Identifier: MIT
// Runs game work one unit at a time for callgrind: collection is switched
// on only around each unit and the counts are dumped after it, named after
// the unit, so scripts/callgrind.sh can read the cost of every single frame.
// Outside valgrind the client requests do nothing and the driver just runs.
// Built without valgrind's header (on ARM), each unit is bracketed instead
// by volley_unit_begin and volley_unit_end, which the QEMU counting plugin
// finds by address (scripts/arm_cost.sh); the callgrind build keeps the
// instructions it counts exactly as they were.
//
//   level_driver level FILE [FRAMES]   load the level, play all its frames (or the
//                                      first FRAMES; 0: load only)
//   level_driver cubes N [FRAMES]      N spinning cubes, then their library calls alone
//   level_driver alphabet PREFIX       load the alphabet
//   level_driver menu PREFIX           the main menu: turn, turn back, select, explode
//   level_driver demo [FRAMES]         the falling-cubes demo
//
// Input is scripted (fire held and let go every 90 frames, crosshair
// sweeping); nothing waits for the pace. With VOLLEY_SOUNDS set to a sound
// directory the sound is on, as in the game (on the dummy audio driver).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "../tests/support_events.h"
#include "bench_support.h"
#include "console/game.h"
#include "console/level.h"
#include "console/menu.h"
#include "console/text.h"
#include "player/sound.h"

#ifdef VOLLEY_HAVE_CALLGRIND_H
#include <valgrind/callgrind.h>
#else
// Each marker touches a counter of its own, so the compiler can neither drop
// a call nor fold the two functions into one.
volatile unsigned units_begun = 0;
volatile unsigned units_ended = 0;
extern "C" __attribute__((noinline)) void volley_unit_begin() { units_begun = units_begun + 1; }
extern "C" __attribute__((noinline)) void volley_unit_end() { units_ended = units_ended + 1; }
#endif

namespace {

#ifdef VOLLEY_HAVE_CALLGRIND_H
void begin_unit() { CALLGRIND_TOGGLE_COLLECT; }
#else
void begin_unit() { volley_unit_begin(); }
#endif

// Heap bytes in use, mapped blocks included.
size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Wall time and heap growth of one load, on standard output.
struct LoadMeter {
    int64_t start_us = clock_us();
    size_t start_heap = heap_in_use();
    void report(const char* what) const {
        std::printf("load %s: %lld us, heap %+lld bytes\n", what, static_cast<long long>(clock_us() - start_us),
                    static_cast<long long>(heap_in_use()) - static_cast<long long>(start_heap));
    }
};

#ifdef VOLLEY_HAVE_CALLGRIND_H
void end_unit(const std::string& name) {
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
}
#else
void end_unit(const std::string& /*name*/) { volley_unit_end(); }
#endif

uint32_t frames_arg(int argc, char** argv, int index, uint32_t fallback) {
    return argc > index ? static_cast<uint32_t>(std::strtoul(argv[index], nullptr, 10)) : fallback;
}

void no_report(FrameRate& rate) {
    // The once-a-second report follows the wall clock, which valgrind
    // slows; without it every run of a level counts the same.
    rate.last_report = INT64_MAX / 2;
}

int run_level_file(SDL_Surface* screen, const char* path, uint32_t limit) {
    Level level{};
    const LoadMeter meter;
    begin_unit();
    const int status = read_level(path, level);
    end_unit("load");
    meter.report(path);
    if (status != 0) return 1;
    LevelRun run;
    if (level_run_start(run, level)) {
        no_report(run.rate);
        ScriptState script;
        bool more = true;
        while (more && run.frame <= limit) {
            const uint32_t frame = run.frame;
            push_script_events(script, frame, true);
            begin_unit();
            more = level_run_frame(screen, run, nullptr);
            end_unit("frame " + std::to_string(frame));
        }
    }
    std::printf("frames %u score %i\n", run.frame - 1, run.total);
    free_level(level);
    return 0;
}

int run_cubes(SDL_Surface* screen, int n, uint32_t frames) {
    CubeField field;
    make_cube_field(field, n);
    // First the frames with their library calls recorded, uncounted; then
    // the same frames again from the same start, counted without the
    // recorder; then the recorded calls alone.
    std::vector<FrameCalls> calls(frames);
    for (int pass = 0; pass < 2; ++pass) {
        restart_cube_field(field);
        LevelRun run;
        level_run_start(run, field.level);
        no_report(run.rate);
        ScriptState script;
        for (uint32_t k = 0; k < frames; ++k) {
            push_script_events(script, run.frame, false);
            if (pass == 0) {
                recording = &calls[k];
                level_run_frame(screen, run, nullptr);
                recording = nullptr;
            } else {
                begin_unit();
                level_run_frame(screen, run, nullptr);
                end_unit("frame " + std::to_string(k + 1));
            }
        }
    }
    for (uint32_t k = 0; k < frames; ++k) {
        begin_unit();
        replay_frame(screen, calls[k]);
        end_unit("floor " + std::to_string(k + 1));
    }
    free_cube_field(field);
    return 0;
}

int run_alphabet(const char* prefix) {
    const LoadMeter meter;
    begin_unit();
    const int status = load_alphabet(prefix);
    end_unit("load");
    meter.report("alphabet");
    free_alphabet();
    return status == 0 ? 0 : 1;
}

void push_key(SDLKey key) {
    SDL_Event e = key_down(key);
    SDL_PushEvent(&e);
}

int run_menu_frames(SDL_Surface* screen, const char* prefix) {
    begin_unit();
    const int status = load_alphabet(prefix);
    end_unit("load");
    if (status != 0) return 1;
    static const char* const items[] = {"select campaign", "select level", "quit"};
    Sprite* sprites = nullptr;
    const int nsprites = make_menu(items, 3, sprites);
    MenuRun run;
    menu_run_start(run, sprites, nsprites, 3);
    no_report(run.rate);
    // Down, back up, then select once the wheel has come to rest.
    int result = MENU_GOES_ON;
    for (uint32_t frame = 1; result == MENU_GOES_ON && frame < 2000; ++frame) {
        if (frame == 10) push_key(SDLK_DOWN);
        if (frame == 110) push_key(SDLK_UP);
        if (frame == 210) push_key(SDLK_a);
        begin_unit();
        result = menu_run_frame(screen, run, nullptr);
        end_unit("frame " + std::to_string(frame));
    }
    std::printf("menu result %i\n", result);
    free_menu(sprites, nsprites);
    free_alphabet();
    return 0;
}

int run_demo(SDL_Surface* screen, uint32_t frames) {
    DemoRun run{};
    demo_start(run);
    ScriptState script;
    for (uint32_t frame = 1; frame <= frames; ++frame) {
        push_script_events(script, frame, true);
        begin_unit();
        const bool more = demo_frame(screen, run, nullptr);
        end_unit("frame " + std::to_string(frame));
        if (!more) break;
    }
    demo_end(run);
    return 0;
}

int usage() {
    std::puts(
        "usage: level_driver level FILE [FRAMES] | cubes N [FRAMES] | alphabet PREFIX | menu PREFIX | demo [FRAMES]");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    SDL_Surface* screen = open_bench_display();
    const char* sounds = std::getenv("VOLLEY_SOUNDS");
    if (sounds != nullptr && *sounds != '\0') sound_open(sounds);
    int status = -1;
    if (mode == "level" && argc >= 3) status = run_level_file(screen, argv[2], frames_arg(argc, argv, 3, UINT32_MAX));
    if (mode == "cubes" && argc >= 3) status = run_cubes(screen, std::atoi(argv[2]), frames_arg(argc, argv, 3, 120));
    if (mode == "alphabet" && argc >= 3) status = run_alphabet(argv[2]);
    if (mode == "menu" && argc >= 3) status = run_menu_frames(screen, argv[2]);
    if (mode == "demo") status = run_demo(screen, frames_arg(argc, argv, 2, 1200));
    sound_close();
    return status >= 0 ? status : usage();
}
