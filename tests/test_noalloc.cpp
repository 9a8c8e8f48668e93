// SPDX-License-Identifier: MIT
// No heap allocation inside a frame of the level loop, the demo or a menu.
// Every allocation of the process is counted, whoever makes it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/config.h"
#include "console/game.h"
#include "console/level.h"
#include "console/menu.h"
#include "console/text.h"
#include "count_allocations.h"
#include "player/best_scores.h"
#include "player/level_signs.h"
#include "player/replay.h"
#include "player/sound.h"
#include "support.h"

namespace {

// Frames (by number) that allocated, with how much; empty when none did.
struct Allocating {
    std::vector<std::pair<uint32_t, uint64_t>> frames;
    void note(uint32_t frame, uint64_t count) {
        if (count != 0 && frames.size() < 10) frames.emplace_back(frame, count);
    }
};

void PrintTo(const Allocating& a, std::ostream* os) {
    for (const auto& [frame, count] : a.frames) *os << "frame " << frame << ": " << count << " allocations; ";
}

// Events are pushed before the frame runs, so the queue's own bookkeeping
// is not counted against the frame.
using Player = SweepingPlayer;

class NoAlloc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
        ASSERT_NE(screen, nullptr);
        // SDL builds its renderer on the first flip of a new display (a
        // handful of allocations, once per display): that belongs to opening
        // the display, not to any frame of a loop.
        SDL_Flip(screen);
        SDL_FillRect(screen, nullptr, 0);
        // Sound on, as in the game: its effects start inside the frames.
        sound_on = sound_open(VOLLEY_SOURCE_DIR "/data/sounds/");
    }
    static void TearDownTestSuite() {
        sound_close();
        SDL_Quit();
    }
    void SetUp() override {
        ASSERT_TRUE(sound_on) << "the sound opens (SDL_AUDIODRIVER=dummy needs no device)";
        ASSERT_EQ(chdir(VOLLEY_SOURCE_DIR), 0);
        drain_events();
        reset_pad_state();
    }
    static SDL_Surface* screen;
    static bool sound_on;
};
SDL_Surface* NoAlloc::screen = nullptr;
bool NoAlloc::sound_on = false;

TEST_F(NoAlloc, CounterSeesEveryKindOfAllocation) {
    ASSERT_NE(allocation_hooks_installed, 0);
    const uint64_t before = allocation_count();
    void* p = std::malloc(24);
    p = std::realloc(p, 4096);
    std::free(p);
    auto q = std::make_unique<int[]>(100);
    std::vector<Matrix> v(3);
    EXPECT_GE(allocation_count() - before, 4u);
}

// Every frame of the level, with volleys, explosions and all its changes.
void play_level_counting(SDL_Surface* screen, const char* path) {
    SCOPED_TRACE(path);
    Level level{};
    replay_load_begin();
    ASSERT_EQ(read_level(path, level), 0);
    replay_load_end(path, true);
    // Recording on, as in the game: sized here, filled by the frames.
    replay_attempt(level);
    LevelRun run;
    ASSERT_TRUE(level_run_start(run, level));
    ASSERT_TRUE(replay_recording());
    Player player;
    Allocating allocating;
    bool more = true;
    while (more) {
        const uint32_t frame = run.frame;
        player.before(frame);
        const uint64_t before = allocation_count();
        more = level_run_frame(screen, run, nullptr);
        allocating.note(frame, allocation_count() - before);
    }
    EXPECT_EQ(run.frame - 1, static_cast<uint32_t>(level.last_frame));
    EXPECT_EQ(run.cursor, level.nchanges) << "every change was applied";
    EXPECT_GT(run.total, 0) << "the player shot something, so volleys and explosions ran";
    EXPECT_TRUE(allocating.frames.empty()) << ::testing::PrintToString(allocating);
    replay_run_over(run);
    EXPECT_GT(replay_recorded().inputs.size(), 10u) << "the player's keys were recorded";
    EXPECT_EQ(replay_recorded().checks.size(), static_cast<size_t>(level.last_frame) / 60);
    replay_stop();
    free_level(level);
}

// The largest shipped level file: the most sprites and changes.
std::string largest_level() {
    std::string best;
    off_t best_size = -1;
    DIR* dir = opendir("data");
    if (dir == nullptr) return best;
    while (const dirent* e = readdir(dir)) {
        const std::string path = std::string("data/") + e->d_name;
        struct stat st {};
        if (std::strncmp(e->d_name, "level_", 6) == 0 && stat(path.c_str(), &st) == 0 && st.st_size > best_size) {
            best_size = st.st_size;
            best = path;
        }
    }
    closedir(dir);
    return best;
}

TEST_F(NoAlloc, LevelLoopFramesOfTheLargestLevelAndTheStressLevel) {
    const std::string largest = largest_level();
    ASSERT_FALSE(largest.empty());
    play_level_counting(screen, largest.c_str());
    play_level_counting(screen, "bench/data/level_stress");
}

// What a level says over the display: its introduction in the font's
// glyphs, the crosshair's marker, the muted sign and REPLAY, all at once.
TEST_F(NoAlloc, LevelFramesWithEverySignShown) {
    ASSERT_EQ(load_alphabet("data/"), 0);
    Level level{};
    ASSERT_EQ(read_level("data/level_g3_reinforce", level), 0);
    signs_level("data/level_g3_reinforce");
    signs_attempt();
    signs_watching(true, 1234);
    sound_set_muted(true);
    LevelRun run;
    ASSERT_TRUE(level_run_start(run, level));
    run.crosshair = Point{-100 << 16, 400 << 16, 0, 0};
    Allocating allocating;
    for (uint32_t frame = 1; frame <= INTRO_FRAMES + 10; ++frame) {
        const uint64_t before = allocation_count();
        ASSERT_TRUE(level_run_frame(screen, run, nullptr));
        allocating.note(frame, allocation_count() - before);
    }
    EXPECT_TRUE(allocating.frames.empty()) << ::testing::PrintToString(allocating);
    sound_set_muted(false);
    signs_watching(false, 0);
    signs_level(nullptr);
    free_level(level);
    free_alphabet();
}

TEST_F(NoAlloc, DemoFrames) {
    auto run = std::make_unique<DemoRun>();
    demo_start(*run);
    Player player;
    Allocating allocating;
    // Long enough for shot cubes to explode and fall again, and for the
    // first misses to pass the camera and start a new fall.
    for (uint32_t frame = 1; frame <= 2400; ++frame) {
        player.before(frame);
        const uint64_t before = allocation_count();
        ASSERT_TRUE(demo_frame(screen, *run, nullptr));
        allocating.note(frame, allocation_count() - before);
    }
    EXPECT_TRUE(allocating.frames.empty()) << ::testing::PrintToString(allocating);
    demo_end(*run);
}

TEST_F(NoAlloc, MenuFramesWhileTurningAndExploding) {
    ASSERT_EQ(load_alphabet("data/"), 0);
    static const char* const items[] = {"select campaign", "select level", "quit"};
    Sprite* sprites = nullptr;
    const int nsprites = make_menu(items, 3, sprites);
    ASSERT_GT(nsprites, 0);
    MenuRun run;
    menu_run_start(run, sprites, nsprites, 3);
    Allocating allocating;
    int result = MENU_GOES_ON;
    uint32_t frame = 1;
    for (; result == MENU_GOES_ON && frame < 1000; ++frame) {
        if (frame == 5) push_key(SDL_KEYDOWN, SDLK_DOWN);
        if (frame == 105) push_key(SDL_KEYDOWN, SDLK_UP);
        if (frame == 205) push_key(SDL_KEYDOWN, SDLK_a);
        const uint64_t before = allocation_count();
        result = menu_run_frame(screen, run, nullptr);
        allocating.note(frame, allocation_count() - before);
    }
    EXPECT_EQ(result, 0) << "down, up and select picks the first item after its explosion";
    EXPECT_GT(frame, 300u);
    EXPECT_TRUE(allocating.frames.empty()) << ::testing::PrintToString(allocating);
    free_menu(sprites, nsprites);
    free_alphabet();
}

// What a level's frames read of the kept bests, for the shown best score.
TEST(NoAllocBestScores, LookingUpABest) {
    BestScores scores;
    for (int i = 0; i < 64; ++i)
        best_scores_record(scores, ("data/a_rather_long_level_name_" + std::to_string(i)).c_str(), i, i % 2 == 0);
    int32_t sum = 0;
    int won = 0;
    const uint64_t before = allocation_count();
    for (int round = 0; round < 100; ++round) {
        sum += best_score(scores, "data/a_rather_long_level_name_63");
        sum += best_score(scores, "never_played");
        won += level_ever_won(scores, "other/dir/a_rather_long_level_name_62");
    }
    EXPECT_EQ(allocation_count() - before, 0u);
    EXPECT_EQ(sum, 100 * (63 + NO_BEST));
    EXPECT_EQ(won, 100);
}

// Reading a level's changes (allocations outside the frames, but a level
// may list hundreds of thousands): the array doubles, it does not grow by
// one change at a time.
TEST(FewAllocations, ChangesAreReadIntoAnArrayThatDoubles) {
    constexpr int CHANGES = 4096;
    std::string text;
    for (int i = 0; i < CHANGES; ++i)
        text += "frame " + std::to_string(i + 1) +
                "\nsprite 0\nvisibility 1\nreinitialize 0\ninitial\nend initial\ndeltas\nend deltas\n";
    FILE* file = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(file, nullptr);
    Level level{};
    level.nsprites = 1;
    const uint64_t before = allocation_count();
    ASSERT_EQ(parse_changes(level, file), 0);
    const uint64_t made = allocation_count() - before;
    std::fclose(file);
    ASSERT_EQ(level.nchanges, CHANGES);
    EXPECT_EQ(level.changes[CHANGES - 1].frame, CHANGES);
    EXPECT_LE(made, 20u) << "allocations for " << CHANGES << " changes";
    level.nsprites = 0;
    free_level(level);
}

}  // namespace
