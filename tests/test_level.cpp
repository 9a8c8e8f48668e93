// SPDX-License-Identifier: MIT
// The level loop, driven frame by frame on a small level built here.
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/level.h"
#include "support.h"
#include "support_level.h"

namespace {

// Lock-marker pixels of each frame shown, in order.
std::vector<int> marker_pixels;

}  // namespace

// Stands in for SDL's flip (nothing to show on the dummy driver): counts the
// frame's pixels in the lock markers' colour around the screen centre, clear
// of the heads-up display along the edges.
int SDL_Flip(SDL_Surface* s) {
    const Uint16 lock = static_cast<Uint16>(SDL_MapRGB(s->format, 0, 170, 0));
    int n = 0;
    for (int y = 40; y < 200; ++y) {
        const Uint16* row = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 80; x < 240; ++x) n += row[x] == lock;
    }
    marker_pixels.push_back(n);
    return 0;
}

namespace {

class LevelLoop : public DisplayTest {
protected:
    void TearDown() override {
        DisplayTest::TearDown();
        free_level(level);
    }
    // Events of one frame: A/a fire key down/up, Q quit key, X window close,
    // L/l left arrow down/up, Z fast key down, P a press of p, B of Pause,
    // F/G input focus lost/gained, S/s Space down/up.
    static void push_focus(bool gain) {
        SDL_Event e{};
        e.type = SDL_ACTIVEEVENT;
        e.active.type = SDL_ACTIVEEVENT;
        e.active.gain = gain ? 1 : 0;
        e.active.state = SDL_APPINPUTFOCUS;
        push_event(e);
    }
    static void push_frame_events(const std::string& events) {
        for (char ch : events) {
            switch (ch) {
            case 'A': push_key(SDL_KEYDOWN, SDLK_a); break;
            case 'a': push_key(SDL_KEYUP, SDLK_a); break;
            case 'Q': push_key(SDL_KEYDOWN, SDLK_q); break;
            case 'L': push_key(SDL_KEYDOWN, SDLK_LEFT); break;
            case 'l': push_key(SDL_KEYUP, SDLK_LEFT); break;
            case 'Z': push_key(SDL_KEYDOWN, SDLK_z); break;
            case 'X': push_quit(); break;
            case 'P':
                push_key(SDL_KEYDOWN, SDLK_p);
                push_key(SDL_KEYUP, SDLK_p);
                break;
            case 'B':
                push_key(SDL_KEYDOWN, SDLK_PAUSE);
                push_key(SDL_KEYUP, SDLK_PAUSE);
                break;
            case 'F': push_focus(false); break;
            case 'G': push_focus(true); break;
            case 'S': push_key(SDL_KEYDOWN, SDLK_SPACE); break;
            case 's': push_key(SDL_KEYUP, SDLK_SPACE); break;
            default: FAIL() << "unknown event " << ch;
            }
        }
    }
    // One frame with its events; true while the run goes on.
    bool frame(const std::string& events = "") {
        push_frame_events(events);
        return level_run_frame(unseen ? nullptr : screen, run, nullptr);
    }
    // Plays the script (one entry per frame); returns the number of the
    // frame that ended the run, or 0 if it goes on.
    int play(const std::vector<std::string>& script) {
        for (size_t i = 0; i < script.size(); ++i)
            if (!frame(script[i])) return static_cast<int>(i + 1);
        return 0;
    }

    Level level{};
    LevelRun run{};
    bool unseen = false;  // frames played without a screen, as -v plays them
};

// Three cubes on the view axis, shown from frame 2 on; the crosshair starts
// inside all three boxes. Played on the screen and unseen alike: the locks
// come from the boxes of the projection, and unseen nothing is flipped.
TEST_F(LevelLoop, VolleysScoreTheSquareOfTheirSize) {
    struct Case {
        const char* name;
        int max_targets;
        int last_frame;
        std::vector<std::string> script;
        int ended_in;  // frame whose call returned false
        int total;
        bool window_closed;
    };
    const std::vector<Case> cases = {
        {"volley of three", 3, 3, {"", "A", "a"}, 3, 9, false},
        {"three single shots", 1, 7, {"", "A", "a", "A", "a", "A", "a"}, 7, 3, false},
        {"two volleys", 2, 5, {"", "A", "a", "A", "a"}, 5, 5, false},
        {"fire held over frames", 3, 5, {"", "A", "", "", "a"}, 5, 9, false},
        {"no targets allowed", 0, 3, {"", "A", "a"}, 3, 0, false},
        {"press and release in one frame", 3, 3, {"", "Aa", ""}, 3, 0, false},
        {"quit in frame 4", 3, 10, {"", "A", "a", "Q"}, 4, 9, false},
        {"quit in the frame of the release", 3, 10, {"", "A", "aQ"}, 3, 0, false},
        {"window close in frame 4", 3, 10, {"", "A", "a", "X"}, 4, 9, true},
    };
    for (const bool without_screen : {false, true}) {
        unseen = without_screen;
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (unseen ? ", unseen" : "");
            level = cube_level(3, c.last_frame, c.max_targets);
            for (int i = 0; i < 3; ++i) add_change(level, 1, i, 1, 0, 100 + 50 * i);
            ASSERT_TRUE(level_run_start(run, level));
            const size_t flips = marker_pixels.size();
            EXPECT_EQ(play(c.script), c.ended_in) << name;
            EXPECT_EQ(run.total, c.total) << name;
            EXPECT_EQ(window_close_requested(), c.window_closed) << name;
            if (unseen) {
                EXPECT_EQ(marker_pixels.size(), flips) << name << ": nothing shown";
            }
            free_level(level);
            level = Level{};
            clear_window_close();
            drain_events();
        }
    }
}

TEST_F(LevelLoop, FiredSpriteIsDestroyedAndHiddenWhenItsExplosionEnds) {
    level = cube_level(1, 200, 1);
    add_change(level, 1, 0, 1, 0);
    ASSERT_TRUE(level_run_start(run, level));
    ASSERT_EQ(play({"", "A", "a"}), 0);
    Sprite& s = level.sprites[0];
    EXPECT_EQ(s.destroyed, 1);
    EXPECT_EQ(s.playing, 1);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.anim, s.hit_anim);
    ASSERT_EQ(play({"A"}), 0);  // playing: cannot be locked again
    EXPECT_EQ(s.target_locked, 0);
    for (int i = 0; i < 98; ++i) ASSERT_TRUE(frame());
    EXPECT_EQ(s.visible, 1);
    ASSERT_TRUE(frame());
    EXPECT_EQ(s.visible, 0);
    EXPECT_EQ(run.total, 1);
}

TEST_F(LevelLoop, LockingUsesTheCrosshairOfThePreviousFrame) {
    level = cube_level(1, 100, 1);
    add_change(level, 1, 0, 1, 0);
    ASSERT_TRUE(level_run_start(run, level));
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());  // drawn: its box is known and stays put
    const Sprite& s = level.sprites[0];
    ASSERT_GT(s.bbox_max.x - s.bbox_min.x, F(8));
    run.crosshair.x = s.bbox_max.x + F(1);  // just right of the box

    ASSERT_TRUE(frame("ZLA"));  // fast left while locking: moves after the test
    EXPECT_EQ(s.target_locked, 0);
    EXPECT_EQ(run.crosshair.x, s.bbox_max.x - F(3));
    ASSERT_TRUE(frame());
    EXPECT_EQ(s.target_locked, 1);
    EXPECT_EQ(run.locks, 1);
}

// A lock made in a frame is marked from the next frame on; in the frame of the
// release the marker is still drawn, before the shot.
TEST_F(LevelLoop, LockMarkersFromTheFrameAfterTheLockToTheRelease) {
    level = cube_level(1, 100, 1);
    add_change(level, 1, 0, 1, 0);
    ASSERT_TRUE(level_run_start(run, level));
    SDL_FillRect(screen, nullptr, 0);
    marker_pixels.clear();
    struct Step {
        const char* events;
        int locked;
        bool marked;
    } steps[] = {
        {"", 0, false},                   // shown at the end of the frame
        {"", 0, false}, {"A", 1, false},  // locked
        {"", 1, true},  {"a", 0, true},   // released: marked, then shot
        {"", 0, false},
    };
    const Sprite& s = level.sprites[0];
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i + 1);
        ASSERT_TRUE(frame(steps[i].events));
        EXPECT_EQ(s.target_locked, steps[i].locked);
        ASSERT_EQ(marker_pixels.size(), i + 1);
        if (steps[i].marked) {
            EXPECT_GT(marker_pixels[i], 40);  // the sides of a box some 20 pixels wide
        } else {
            EXPECT_EQ(marker_pixels[i], 0);
        }
    }
    EXPECT_EQ(s.playing, 1);
    EXPECT_EQ(run.total, 1);
}

// A locked sprite that a change hides keeps its lock, and is fired in the
// first frame it is visible again while the fire control is up.
TEST_F(LevelLoop, LockedSpriteHiddenByAChangeIsFiredWhenItIsBack) {
    // clang-format off
    struct Case { const char* name; std::vector<std::string> script; int shot_in; } cases[] = {
        {"released while hidden", {"", "A", "a", "", "", ""}, 5},
        {"held again when it is back", {"", "A", "a", "A", "", "a", ""}, 6},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level = cube_level(1, 100, 1);
        add_change(level, 1, 0, 1, 0);
        add_change(level, 2, 0, 0, 0);  // hidden from frame 3
        add_change(level, 4, 0, 1, 0);  // back from frame 5
        ASSERT_TRUE(level_run_start(run, level));
        const Sprite& s = level.sprites[0];
        for (int f = 1; f <= static_cast<int>(c.script.size()); ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            ASSERT_TRUE(frame(c.script[static_cast<size_t>(f - 1)]));
            const bool shot = f >= c.shot_in;
            EXPECT_EQ(s.visible, f == 2 || f == 3 ? 0 : 1);  // as the changes at the frame's end leave it
            EXPECT_EQ(s.target_locked, f >= 2 && !shot ? 1 : 0);
            EXPECT_EQ(s.playing, shot ? 1 : 0);
            EXPECT_EQ(run.total, shot ? 1 : 0);
        }
        free_level(level);
        level = Level{};
    }
}

TEST_F(LevelLoop, LockedSpritePassingTheCameraFreesItsPlace) {
    level = cube_level(2, 100, 1);
    add_change(level, 1, 0, 1, 0, 40, -20);  // rushes at the camera
    add_change(level, 1, 1, 1, 0, 200);
    ASSERT_TRUE(level_run_start(run, level));
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame("A"));
    EXPECT_EQ(level.sprites[0].target_locked, 1);
    EXPECT_EQ(level.sprites[1].target_locked, 0);  // the one place is taken
    ASSERT_TRUE(frame());
    EXPECT_EQ(level.sprites[0].visible, 0);
    EXPECT_EQ(level.sprites[0].destroyed, 1);
    EXPECT_EQ(level.sprites[0].target_locked, 0);
    EXPECT_EQ(level.sprites[1].target_locked, 1);  // took the freed place at once
    EXPECT_EQ(run.locks, 1);
    ASSERT_TRUE(frame("a"));
    EXPECT_EQ(run.total, 1);  // the passed sprite scores nothing
}

TEST_F(LevelLoop, DestroyedSpriteStaysDestroyedUntilAReinitialisingChange) {
    level = cube_level(1, 3, 1);
    add_change(level, 1, 0, 1, 0);
    add_change(level, 5, 0, 1, 1, 150);
    ASSERT_TRUE(level_run_start(run, level));
    ASSERT_EQ(play({"", "A", "a"}), 3);
    ASSERT_EQ(run.total, 1);

    reset_level(level);
    Sprite& s = level.sprites[0];
    EXPECT_EQ(s.visible, 0);
    EXPECT_EQ(s.destroyed, 1);  // only visibility is cleared
    level.last_frame = 10;
    ASSERT_TRUE(level_run_start(run, level));
    ASSERT_EQ(play({"", "", "", ""}), 0);
    EXPECT_EQ(s.visible, 0);  // the frame-1 change was skipped
    ASSERT_TRUE(frame());     // frame 5 brings it back
    EXPECT_EQ(s.visible, 1);
    EXPECT_EQ(s.destroyed, 0);
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.msprites[0].m[3][2], F(150));
}

TEST_F(LevelLoop, ChangesShowFromTheFrameAfterTheirOwnInScheduleOrder) {
    level = cube_level(4, 10, 1);
    add_change(level, 1, 0, 1, 0);
    add_change(level, 3, 1, 1, 0);
    add_change(level, 2, 2, 1, 0);  // out of order: never applied, holds back the rest
    add_change(level, 4, 3, 1, 0);
    ASSERT_TRUE(level_run_start(run, level));
    ASSERT_TRUE(frame());
    EXPECT_EQ(level.sprites[0].visible, 1);
    EXPECT_EQ(level.sprites[0].bbox_min.x, EMPTY_BOX_MIN);  // not drawn yet
    ASSERT_TRUE(frame());
    EXPECT_NE(level.sprites[0].bbox_min.x, EMPTY_BOX_MIN);
    EXPECT_EQ(level.sprites[1].visible, 0);
    ASSERT_TRUE(frame());
    EXPECT_EQ(level.sprites[1].visible, 1);
    ASSERT_EQ(play({"", "", "", "", ""}), 0);
    EXPECT_EQ(level.sprites[2].visible, 0);
    EXPECT_EQ(level.sprites[3].visible, 0);
    EXPECT_EQ(run.cursor, 2);
}

TEST_F(LevelLoop, FirstAndLastFrames) {
    level = cube_level(1, 0, 1);
    add_change(level, 1, 0, 1, 0);
    EXPECT_FALSE(level_run_start(run, level));
    EXPECT_EQ(run_level(screen, level), 0);
    EXPECT_EQ(level.sprites[0].visible, 0);  // nothing ran

    level.last_frame = 1;  // one frame: its change applies but is never seen
    EXPECT_EQ(run_level(screen, level), 0);
    EXPECT_EQ(level.sprites[0].visible, 1);
    EXPECT_EQ(level.sprites[0].bbox_min.x, EMPTY_BOX_MIN);

    level.last_frame = -1;  // a very large unsigned number: runs until quit
    ASSERT_TRUE(level_run_start(run, level));
    EXPECT_EQ(play({"", "", "", "Q"}), 4);
}

TEST_F(LevelLoop, RunLevelPlaysEveryFrameAtSixtyPerSecond) {
    level = cube_level(0, 6, 1);  // no sprites: the crosshair alone
    const Uint32 start = SDL_GetTicks();
    EXPECT_EQ(run_level(screen, level), 0);
    EXPECT_GE(SDL_GetTicks() - start, 80u);  // six frames of 16.7 ms, give or take the first

    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    level.last_frame = 120;
    const Uint32 again = SDL_GetTicks();
    EXPECT_EQ(run_level(screen, level), 0);  // quit before anything is shown
    EXPECT_LT(SDL_GetTicks() - again, 1000u);
}

// What a paused frame could change, all of it.
struct Frozen {
    uint32_t frame;
    int cursor;
    Point crosshair;
    int locks;
    int total;
    std::vector<Matrix> matrices;
    std::vector<int> locked;
    static Frozen of(const LevelRun& run) {
        Frozen f{run.frame, run.cursor, run.crosshair, run.locks, run.total, {}, {}};
        for (int i = 0; i < run.level->nsprites; ++i) {
            f.matrices.push_back(run.level->sprites[i].matrix);
            f.locked.push_back(run.level->sprites[i].target_locked);
        }
        return f;
    }
    void expect_same(const Frozen& o, const char* when) const {
        EXPECT_EQ(frame, o.frame) << when;
        EXPECT_EQ(cursor, o.cursor) << when;
        EXPECT_TRUE(same(crosshair, o.crosshair)) << when;
        EXPECT_EQ(locks, o.locks) << when;
        EXPECT_EQ(total, o.total) << when;
        EXPECT_EQ(locked, o.locked) << when;
        for (size_t i = 0; i < matrices.size(); ++i) EXPECT_TRUE(same(matrices[i], o.matrices[i])) << when << " " << i;
    }
};

// Each way into a pause (p, Pause, the loss of focus) stops everything: the
// sprites, the schedule, the frame count, the crosshair and fire.
TEST_F(LevelLoop, PausedLevelAdvancesNothing) {
    for (const char* into : {"P", "B", "F"}) {
        level = cube_level(2, 50, 2);
        add_change(level, 1, 0, 1, 0, 100, -1);  // flies at the camera
        add_change(level, 1, 1, 1, 0, 150);
        add_change(level, 4, 1, 0, 0);  // due while paused
        ASSERT_TRUE(level_run_start(run, level));
        ASSERT_TRUE(frame());
        ASSERT_TRUE(frame("L"));  // the crosshair moves left, key held
        ASSERT_TRUE(frame(into));
        EXPECT_TRUE(run.pause.paused) << into;
        const Frozen before = Frozen::of(run);
        ASSERT_TRUE(frame("A"));  // fire over both boxes: no lock
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
        ASSERT_TRUE(frame("G"));  // focus back: still paused
        ASSERT_TRUE(frame("a"));
        Frozen::of(run).expect_same(before, into);
        EXPECT_EQ(level.sprites[1].visible, 1) << into;

        ASSERT_TRUE(frame("P"));  // goes on in this very frame
        EXPECT_FALSE(run.pause.paused) << into;
        EXPECT_EQ(run.frame, before.frame + 1) << into;
        EXPECT_EQ(run.crosshair.x, before.crosshair.x - F(2)) << into;  // the held key still moves it
        ASSERT_TRUE(frame());
        EXPECT_EQ(level.sprites[1].visible, 0) << into;  // the change fell due after all
        free_level(level);
        level = Level{};
    }
}

TEST_F(LevelLoop, PausedLevelEndsExactlyAsManyFramesLater) {
    level = cube_level(0, 30, 1);
    ASSERT_TRUE(level_run_start(run, level));
    std::vector<std::string> script(60);
    script[9] = "P";  // frames 10 to 19 of the run are paused
    script[19] = "P";
    script[24] = "F";  // 25 to 29 too, through the loss of focus
    script[29] = "B";
    EXPECT_EQ(play(script), 30 + 10 + 5);
}

TEST_F(LevelLoop, QuitAndCloseStillWorkWhilePaused) {
    level = cube_level(0, 100, 1);
    ASSERT_TRUE(level_run_start(run, level));
    EXPECT_EQ(play({"", "P", "", "Q"}), 4);
    EXPECT_FALSE(window_close_requested());
    ASSERT_TRUE(level_run_start(run, level));
    EXPECT_EQ(play({"", "F", "", "X"}), 4);
    EXPECT_TRUE(window_close_requested());
}

// Space is fire, as a desktop player expects.
TEST_F(LevelLoop, SpaceFiresLikeA) {
    level = cube_level(3, 10, 3);
    for (int i = 0; i < 3; ++i) add_change(level, 1, i, 1, 0, 100 + 50 * i);
    ASSERT_TRUE(level_run_start(run, level));
    EXPECT_EQ(play({"", "S", "s", "", "", "", "", "", "", ""}), 10);
    EXPECT_EQ(run.total, 9);
}

TEST(LevelChanges, ApplyChange) {
    Level level = cube_level(2, 1, 1);
    add_change(level, 1, 1, 1, 1, 300, -1);
    add_change(level, 1, 1, 0, 0, 50);
    level.changes[0].matrix.m[0][0] = 12345;
    Sprite& s = level.sprites[1];
    s.destroyed = 1;
    s.playing = 1;
    s.frame = 42;
    s.target_locked = 1;
    s.anim = 7;

    apply_change(level, 1);  // destroyed and not reinitialising: skipped
    EXPECT_EQ(s.visible, 0);
    EXPECT_EQ(s.frame, 42);

    apply_change(level, 0);
    EXPECT_EQ(s.destroyed, 0);
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.target_locked, 0);
    EXPECT_EQ(s.anim, 7);
    EXPECT_EQ(s.visible, 1);
    EXPECT_EQ(s.matrix.m[0][0], 12345);
    EXPECT_EQ(s.msprites[0].m[3][2], F(300));
    EXPECT_EQ(s.mdeltas[0].m[3][2], F(-1));
    EXPECT_EQ(s.msprites[1].m[0][0], F(10));
    EXPECT_EQ(level.sprites[0].visible, 0);  // other sprites untouched

    apply_change(level, 1);  // now alive: hides it
    EXPECT_EQ(s.visible, 0);

    level.changes[1].sprite = 9;  // a hand-made level cannot make it write out of bounds
    apply_change(level, 1);
    apply_change(level, 2);
    apply_change(level, -1);
    free_level(level);
}

TEST(LevelChanges, FreeLevelReleasesEverythingOnce) {
    Level empty{};
    free_level(empty);  // a level that was never read

    Level level = cube_level(3, 1, 1);
    add_change(level, 1, 0, 1, 0);
    free_change(level.changes[0]);
    EXPECT_EQ(level.changes[0].initial, nullptr);
    EXPECT_EQ(level.changes[0].deltas, nullptr);
    free_level(level);  // a change already freed is not freed again
    EXPECT_EQ(level.sprites, nullptr);
    EXPECT_EQ(level.changes, nullptr);
    EXPECT_EQ(level.nsprites, 3);  // counts stay as they were
}

}  // namespace
