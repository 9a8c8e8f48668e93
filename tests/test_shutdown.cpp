// SPDX-License-Identifier: MIT
// Stop signals and the stop watchdog, on the dummy display. Each case runs in
// a child process of its own: the handlers and the watchdog live as long as
// the process, and a stop ends it. The child tells what it saw on standard
// error and ends with status 0 when all was as expected.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/game.h"
#include "console/level.h"
#include "console/main.h"
#include "console/menu.h"
#include "console/text.h"
#include "desktop/shutdown.h"
#include "support.h"

namespace {

const char* signal_name(int sig) {
    switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "?";
    }
}

// The display of a child, with every stop signal at its default first: a
// test run started in the background of a shell inherits SIGINT ignored.
SDL_Surface* open_display() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return make_sdl_surface(320, 240);
}

[[noreturn]] void verdict(bool ok, const char* what) {
    std::fprintf(stderr, "%s: %s\n", ok ? "as expected" : "WRONG", what);
    std::exit(ok ? 0 : 3);
}

int next_event_type() {
    SDL_Event e;
    return poll_event(&e) ? e.type : -1;
}

class StopSignal : public testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Input already waiting is still taken, then comes one window close, then
// nothing: the loops unwind exactly as when the window is closed.
TEST_P(StopSignal, BecomesOneWindowCloseAfterTheWaitingInput) {
    const int sig = GetParam();
    EXPECT_EXIT(
        {
            open_display();
            push_key(SDL_KEYDOWN, SDLK_a);
            raise(sig);
            const int first = next_event_type();
            const int second = next_event_type();
            const int third = next_event_type();
            std::fprintf(stderr, "events %d %d %d\n", first, second, third);
            verdict(first == SDL_KEYDOWN && second == SDL_QUIT && third == -1, "key, close, nothing");
        },
        testing::ExitedWithCode(0), "as expected");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(signal_name(info.param)); });

// One loop of the game, driven frame by frame: false once it has ended.
struct Loop {
    const char* name;
    std::function<void(SDL_Surface*)> start;
    std::function<bool(SDL_Surface*)> frame;
};

void PrintTo(const Loop& loop, std::ostream* os) { *os << loop.name; }

DemoRun demo;
Level level;
LevelRun level_run;
Sprite* menu_sprites = nullptr;
MenuRun menu_run;

const Loop LOOPS[] = {
    {"demo", [](SDL_Surface*) { demo_start(demo); }, [](SDL_Surface* s) { return demo_frame(s, demo, nullptr); }},
    {"level",
     [](SDL_Surface*) {
         if (read_level("data/level_1_scouts", level) != 0 || !level_run_start(level_run, level))
             verdict(false, "level");
     },
     [](SDL_Surface* s) { return level_run_frame(s, level_run, nullptr); }},
    {"menu",
     [](SDL_Surface*) {
         static const char* const items[] = {"one", "two"};
         if (load_alphabet("data/") != 0) verdict(false, "font");
         menu_run_start(menu_run, menu_sprites, make_menu(items, 2, menu_sprites), 2);
     },
     [](SDL_Surface* s) { return menu_run_frame(s, menu_run, nullptr) == MENU_GOES_ON; }},
};

class StopLoop : public testing::TestWithParam<Loop> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A running loop ends in the frame after the signal, as by the window's close.
TEST_P(StopLoop, EndsInTheNextFrame) {
    const Loop& loop = GetParam();
    EXPECT_EXIT(
        {
            SDL_Surface* screen = open_display();
            loop.start(screen);
            for (int f = 0; f < 5; ++f)
                if (!loop.frame(screen)) verdict(false, "the loop ended before the signal");
            raise(SIGTERM);
            const bool ended = !loop.frame(screen);
            verdict(ended && window_close_requested(), "ended in one frame, window close noted");
        },
        testing::ExitedWithCode(0), "as expected");
}

INSTANTIATE_TEST_SUITE_P(Loops, StopLoop, testing::ValuesIn(LOOPS),
                         [](const testing::TestParamInfo<Loop>& info) { return std::string(info.param.name); });

// Started in the background of a shell, or under nohup: the signal stays
// ignored and the game plays on.
TEST(StopSignals, AnIgnoredSignalStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_IGN);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            make_sdl_surface(320, 240);
            raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(STOP_DEADLINE_MS + 300));
            verdict(next_event_type() == -1, "no close, still running past the stop deadline");
        },
        testing::ExitedWithCode(0), "as expected");
}

// The watchdog: a program that does not end after a stop signal is ended.
TEST(StopWatchdog, EndsAGameStuckInsideALoopByTheSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            open_display();
            raise(SIGTERM);
            // Never polls again, like a loop caught in the display layer.
            std::this_thread::sleep_for(std::chrono::seconds(10));
            verdict(false, "not ended by the watchdog");
        },
        testing::KilledBySignal(SIGTERM), "^volley: did not stop in time; ended at once\n$");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_GE(ms.count(), STOP_DEADLINE_MS) << "the game was given its time to stop";
}

// A stop signal while the display layer's shutdown hangs at the end of a
// normal exit: the game itself had ended, so the status stays 0.
TEST(StopWatchdog, EndsAStuckDisplayShutdownWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered first, so it runs last, in the display's place.
            std::atexit([] {
                raise(SIGTERM);
                std::this_thread::sleep_for(std::chrono::seconds(10));
            });
            open_display();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^volley: the display took too long to close; ended without it\n$");
}

}  // namespace
