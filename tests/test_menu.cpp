// SPDX-License-Identifier: MIT
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/frames.h"
#include "console/level.h"
#include "console/menu.h"
#include "console/text.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string FONT = std::string(VOLLEY_SOURCE_DIR) + "/tests/fixtures/menu/font/";

// Input fed to the loops: events pushed once the screen has been flipped a given
// number of times, so a test can answer a menu that only opens later in a flow.
// The action, if any, runs just before its event is pushed.
struct ScriptedEvent {
    unsigned flip;
    SDL_Event event;
    std::function<void()> action = nullptr;
};
std::vector<ScriptedEvent> script;
unsigned flips = 0;

// A surface's pixels, row by row.
using Picture = std::vector<Uint16>;
void copy_picture(const SDL_Surface* s, Picture& p) {
    const size_t w = static_cast<size_t>(s->w);
    p.resize(w * static_cast<size_t>(s->h));
    for (int y = 0; y < s->h; ++y)
        std::memcpy(p.data() + static_cast<size_t>(y) * w, static_cast<const Uint8*>(s->pixels) + y * s->pitch,
                    w * sizeof(Uint16));
}
Picture first_shown;  // the picture of flip 1
Picture shown;        // the picture of the latest flip

}  // namespace

// Stands in for SDL's flip (nothing to show on the dummy driver): keeps the
// picture and plays the script.
int SDL_Flip(SDL_Surface* s) {
    ++flips;
    copy_picture(s, shown);
    if (flips == 1) first_shown = shown;
    for (auto it = script.begin(); it != script.end();) {
        if (it->flip <= flips) {
            if (it->action) it->action();
            SDL_PushEvent(&it->event);
            it = script.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}

namespace {

SDL_Surface* screen = nullptr;

void push(std::initializer_list<SDL_Event> events) {
    for (SDL_Event e : events) push_event(e);
}

// The next queued event is a key press of sym (the menu left the queue alone).
bool queue_starts_with(SDLKey sym) {
    SDL_Event e;
    return SDL_PollEvent(&e) && e.type == SDL_KEYDOWN && e.key.keysym.sym == sym;
}

// Output lines without the frame-rate reports.
std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.find(" frames in ") == std::string::npos) lines.push_back(line);
    return lines;
}

// A menu built from item texts and started, released with the test.
struct TestMenu {
    Sprite* sprites = nullptr;
    int nsprites = 0;
    MenuRun run{};
    explicit TestMenu(std::vector<const char*> items) {
        nsprites = make_menu(items.data(), static_cast<int>(items.size()), sprites);
        menu_run_start(run, sprites, nsprites, static_cast<int>(items.size()));
    }
    ~TestMenu() { free_menu(sprites, nsprites); }
    TestMenu(const TestMenu&) = delete;
    TestMenu& operator=(const TestMenu&) = delete;

    // Runs up to limit frames; the result and the frame in which it came.
    std::pair<int, int> frames(int limit) {
        for (int f = 1; f <= limit; ++f) {
            const int r = menu_run_frame(screen, run, nullptr);
            if (r != MENU_GOES_ON) return {r, f};
        }
        return {MENU_GOES_ON, limit};
    }
};

class MenuTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        ASSERT_EQ(load_alphabet(FONT.c_str()), 0);
    }
    static void TearDownTestSuite() {
        free_alphabet();
        SDL_Quit();
    }
    void SetUp() override {
        drain_events();
        script.clear();
        flips = 0;
        clear_window_close();
        // A new display surface is not always black; every later frame starts cleared.
        SDL_FillRect(screen, nullptr, 0);
    }
};

TEST_F(MenuTest, ItemAngles) {
    // clang-format off
    struct Case { int32_t angle; int nitems, direction; int32_t want; } cases[] = {
        {0, 3, +1, 21845}, {21845, 3, +1, 43690}, {43690, 3, +1, 65535}, {0, 3, -1, -21845},
        {-21845, 3, +1, 0}, {0, 1, +1, 65536}, {0, 1, -1, -65536}, {0, 7, +1, 9362},
        {2147483600, 2, +1, -2147450928},  // wraps like any angle
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(next_menu_angle(c.angle, c.nitems, c.direction), c.want)
            << c.angle << " " << c.nitems << " " << c.direction;
}

// Stage 0 the pen, stage 1 the item's turn on the wheel, stage 2 the wheel's radius.
TEST_F(MenuTest, CharactersSitOnTheWheel) {
    TestMenu m({"ab", "", "c"});
    ASSERT_EQ(m.nsprites, 3);
    Matrix identity, radius, pen4, third;
    id(identity);
    translate(0, 0, -20 * FIXED_ONE, 0, radius);
    translate(4 * FIXED_ONE, 0, 0, 0, pen4);
    rotate(43690, 0, 0, 0, third);
    const int glyphs[] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        const Sprite& s = m.sprites[i];
        ASSERT_EQ(s.nmatrices, 3) << i;
        EXPECT_TRUE(same(s.msprites[2], radius)) << i;
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(same(s.mdeltas[k], identity)) << i << " " << k;
        EXPECT_EQ(s.visible, 1) << i;
        EXPECT_EQ(s.playing, 0) << i;
        EXPECT_EQ(s.frame, 0) << i;
        EXPECT_EQ(s.anims[0], alphabet[glyphs[i]].anims[0]) << i;
    }
    EXPECT_TRUE(same(m.sprites[0].msprites[1], identity));
    EXPECT_TRUE(same(m.sprites[1].msprites[0], pen4));
    EXPECT_TRUE(same(m.sprites[1].msprites[1], identity));
    // The empty item keeps its place: item 2 still stands at two thirds of a turn.
    EXPECT_TRUE(same(m.sprites[2].msprites[0], identity));
    EXPECT_TRUE(same(m.sprites[2].msprites[1], third));

    Sprite* none = nullptr;
    EXPECT_EQ(make_menu(nullptr, 0, none), 0);
    free_menu(none, 0);
}

TEST_F(MenuTest, MovesTurnTheWheelAndWrapTheSelection) {
    const SDL_Event up = key_down(SDLK_UP), down = key_down(SDLK_DOWN);
    struct Case {
        const char* name;
        int nitems;
        std::vector<SDL_Event> events;
        int32_t selection, target, step_after, wheel_after;
    } cases[] = {
        {"up", 3, {up}, 2, 21845, 262, 262},
        {"down", 3, {down}, 1, -21845, -262, -262},
        {"down wraps", 3, {down, down, down}, 0, -65535, -262, -262},
        {"up wraps", 3, {up, up, up}, 0, 65535, 262, 262},
        {"down then up", 3, {down, up}, 0, 0, 0, 0},
        {"stick up", 3, {button_down(0)}, 2, 21845, 524, 524},
        {"stick down", 3, {button_down(4)}, 1, -21845, -524, -524},
        {"one item up", 1, {up}, 0, 65536, 262, 262},
        {"one item down", 1, {button_down(4)}, 0, -65536, -524, -524},
        {"ignored", 2, {key_up(SDLK_UP), key_down(SDLK_b), button_down(1), button_down(2), key_up(SDLK_a)}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> items(static_cast<size_t>(c.nitems), "ab");
        TestMenu m(items);
        for (SDL_Event e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 0);
        EXPECT_EQ(m.frames(1).first, MENU_GOES_ON);
        EXPECT_EQ(m.run.selection, c.selection);
        EXPECT_EQ(m.run.target, c.target);
        EXPECT_EQ(m.run.step, c.step_after);
        EXPECT_EQ(m.run.wheel, c.wheel_after);
    }
}

TEST_F(MenuTest, KeyboardWheelStopsOneStepPastItsTarget) {
    TestMenu m({"ab", "cd", "ef"});
    push({key_down(SDLK_UP)});
    EXPECT_EQ(m.frames(84).first, MENU_GOES_ON);
    EXPECT_EQ(m.run.wheel, 22008);
    EXPECT_EQ(m.frames(10).first, MENU_GOES_ON);
    EXPECT_EQ(m.run.wheel, 22008);
    EXPECT_EQ(m.run.step, 0);
    EXPECT_EQ(m.run.selection, 2);
}

// Each move runs to its stop, one step past the target, and stays there.
TEST_F(MenuTest, WheelMovesRunToTheirStop) {
    // clang-format off
    struct Case { const char* name; SDL_Event event; int frames; int32_t step, stop; } cases[] = {
        {"key down", key_down(SDLK_DOWN), 84, -262, -22008},
        {"stick up", button_down(0), 42, 524, 22008},
        {"stick down", button_down(4), 42, -524, -22008},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMenu m({"ab", "cd", "ef"});
        push({c.event});
        EXPECT_EQ(m.frames(c.frames - 1).first, MENU_GOES_ON);
        EXPECT_EQ(m.run.wheel, c.stop - c.step);
        EXPECT_EQ(m.run.step, c.step);
        EXPECT_EQ(m.frames(1).first, MENU_GOES_ON);
        EXPECT_EQ(m.run.wheel, c.stop);
        EXPECT_EQ(m.frames(20).first, MENU_GOES_ON);
        EXPECT_EQ(m.run.wheel, c.stop);
        EXPECT_EQ(m.run.step, 0);
    }
}

// The menu's view, put together here piece by piece: the wheel's turn, depth
// squashed to 0.7, the wheel 15 units away, the projection, and the view axis
// on the screen point (60, 120).
Matrix menu_view(int32_t wheel) {
    Matrix turn, squash, away, projection, centre;
    rotate(wheel, 0, 0, 0, turn);
    scale(FIXED_ONE, FIXED_ONE, 45875, 0, squash);
    translate(0, 0, F(15), 0, away);
    perspective(90007, 93185, projection);
    translate(F(60), F(120), 0, 0, centre);
    return plain_mm(plain_mm(plain_mm(plain_mm(turn, squash), away), projection), centre);
}

// Every frame shown while the wheel turns and the letters explode is the
// characters drawn through that view, bright at depth 0 and dark at 60.
TEST_F(MenuTest, PictureIsTheWheelThroughTheMenuView) {
    TestMenu m({"ab", "cd", "efg"});
    push({key_down(SDLK_UP)});
    script.push_back({60, key_down(SDLK_a)});
    int compared = 0;
    for (int f = 1; f <= 200; ++f) {
        if (menu_run_frame(screen, m.run, nullptr) != MENU_GOES_ON) break;
        ASSERT_EQ(flips, static_cast<unsigned>(f));
        // The menu has cleared the screen after its flip: draw the same frame there again.
        const Matrix view = menu_view(m.run.wheel);
        for (int i = 0; i < m.nsprites; ++i) {
            const Sprite& s = m.sprites[i];
            ASSERT_NE(current_frame(s), nullptr);
            Point lo{}, hi{};
            draw_frame_fade_z(screen, s.matrix, view, *current_frame(s), lo, hi, 0, F(60));
        }
        Picture want;
        copy_picture(screen, want);
        SDL_FillRect(screen, nullptr, 0);
        ASSERT_TRUE(want == shown) << "frame " << f << ", wheel " << m.run.wheel;
        ++compared;
    }
    EXPECT_EQ(compared, 159);
    EXPECT_GT(std::count_if(first_shown.begin(), first_shown.end(), [](Uint16 p) { return p != 0; }), 40);
}

TEST_F(MenuTest, SelectReturnsInTheHundredthFrame) {
    TestMenu m({"ab", "cd", "ef"});
    push({key_down(SDLK_DOWN), key_down(SDLK_a)});
    EXPECT_EQ(m.frames(99).first, MENU_GOES_ON);
    EXPECT_EQ(m.sprites[0].frame, 99);
    EXPECT_EQ(m.sprites[5].playing, 1);
    EXPECT_EQ(m.frames(1), std::make_pair(1, 1));
    EXPECT_EQ(flips, 99u) << "the frame that ends the menu is not shown";
    EXPECT_EQ(m.run.wheel, -22008) << "the wheel keeps turning while the letters explode";
}

TEST_F(MenuTest, SecondSelectRestartsTheExplosion) {
    TestMenu m({"ab", "cd"});
    push({key_down(SDLK_a)});
    EXPECT_EQ(m.frames(49).first, MENU_GOES_ON);
    push({button_down(12)});
    EXPECT_EQ(m.frames(99).first, MENU_GOES_ON);
    EXPECT_EQ(m.frames(1), std::make_pair(0, 1));
}

TEST_F(MenuTest, CloseInputsAndTheirResults) {
    // clang-format off
    struct Case { const char* name; std::vector<SDL_Event> events; int result; } cases[] = {
        {"escape, then down", {key_down(SDLK_ESCAPE), key_down(SDLK_DOWN)}, -1},
        {"q, then up", {key_down(SDLK_q), key_down(SDLK_UP)}, -1},
        {"stick quit, then stick down", {button_down(14), button_down(4)}, -1},
        {"quit, then select", {key_down(SDLK_q), key_down(SDLK_a)}, -1},
        {"up, select", {key_down(SDLK_UP), button_down(12)}, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMenu m({"ab", "cd", "ef"});
        for (SDL_Event e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 0);
        EXPECT_EQ(m.frames(200), std::make_pair(c.result, 100));
    }
}

TEST_F(MenuTest, WindowCloseReturnsAtOnce) {
    TestMenu m({"ab", "cd"});
    push({key_down(SDLK_a), quit_event(), key_down(SDLK_z)});
    EXPECT_EQ(m.frames(5), std::make_pair(-1, 1));
    EXPECT_TRUE(window_close_requested());
    EXPECT_EQ(flips, 0u);
    EXPECT_TRUE(queue_starts_with(SDLK_z));
}

TEST_F(MenuTest, MenusWithNothingToExplode) {
    // No items: nothing to choose from, so no loop at all.
    push({key_down(SDLK_z)});
    EXPECT_EQ(show_menu(screen, nullptr, 0, 0), -1);
    EXPECT_TRUE(queue_starts_with(SDLK_z));

    // Items without a drawable character: the menu closes as soon as asked.
    {
        TestMenu m({"ABC", "?!"});
        EXPECT_EQ(m.nsprites, 0);
        EXPECT_EQ(m.frames(3).first, MENU_GOES_ON);
        push({key_down(SDLK_DOWN), key_down(SDLK_a)});
        EXPECT_EQ(m.frames(5), std::make_pair(1, 1));
    }

    // Glyphs that never loaded: characters without frames, drawn as nothing.
    free_alphabet();
    {
        TestMenu m({"ab", "cd"});
        EXPECT_EQ(m.nsprites, 4);
        EXPECT_EQ(m.frames(3).first, MENU_GOES_ON);
        push({key_down(SDLK_q)});
        EXPECT_EQ(m.frames(5), std::make_pair(-1, 1));
    }
    ASSERT_EQ(load_alphabet(FONT.c_str()), 0);
}

TEST_F(MenuTest, ShowMenuHoldsSixtyFramesPerSecond) {
    const char* const items[] = {"ab", "cd"};
    Sprite* sprites = nullptr;
    const int n = make_menu(items, 2, sprites);
    push({key_down(SDLK_DOWN), key_down(SDLK_a)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(show_menu(screen, sprites, n, 2), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    free_menu(sprites, n);
    EXPECT_EQ(flips, 99u);
    EXPECT_GE(seconds, 1.5) << "99 shown frames at 60 per second";
}

dirent entry_named(const char* name) {
    dirent e{};
    std::strncpy(e.d_name, name, sizeof e.d_name - 1);
    return e;
}

TEST_F(MenuTest, NameFilters) {
    struct Case {
        const char* name;
        int campaign, level;
    } cases[] = {
        {"campaign_a", 1, 0}, {"campaign_", 1, 0}, {"campaigns", 0, 0}, {"campaign", 0, 0},
        {"level_01", 0, 1},   {"level_", 0, 1},    {"level", 0, 0},     {"levels", 0, 0},
        {"Level_1", 0, 0},    {"sucess", 0, 0},    {"", 0, 0},
    };
    for (const Case& c : cases) {
        const dirent e = entry_named(c.name);
        EXPECT_EQ(campaign_file(&e), c.campaign) << c.name;
        EXPECT_EQ(level_file(&e), c.level) << c.name;
    }
}

TEST_F(MenuTest, DataFilesInByteOrder) {
    TempDir dir;
    for (const char* name :
         {"campaign_b", "campaign_a", "campaigns", "campaign", "level_2", "level_10", "level_", "level_B", "sucess"})
        dir.touch(name);
    std::vector<std::string> names;
    EXPECT_EQ(list_data_files(dir.prefix().c_str(), campaign_file, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"campaign_a", "campaign_b"}));
    EXPECT_EQ(list_data_files(dir.prefix().c_str(), level_file, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"level_", "level_10", "level_2", "level_B"}));

    const std::string missing = dir.prefix() + "nowhere/";
    testing::internal::CaptureStdout();
    EXPECT_EQ(list_data_files(missing.c_str(), level_file, names), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to scan directory: " + missing + "\n");
    EXPECT_TRUE(names.empty());
}

// A directory named like a level would play as an empty level: an instant
// win. Links count for what they point to.
TEST_F(MenuTest, OnlyRegularFilesAreOffered) {
    TempDir dir;
    namespace fs = std::filesystem;
    dir.touch("level_file");
    dir.touch("campaign_file");
    fs::create_directory(dir.path / "level_dir");
    fs::create_directory(dir.path / "campaign_dir");
    fs::create_symlink(dir.path / "level_file", dir.path / "level_link");
    fs::create_symlink(dir.path / "level_dir", dir.path / "level_dirlink");
    fs::create_symlink(dir.path / "nowhere", dir.path / "level_dangling");
    fs::create_symlink(dir.path / "campaign_file", dir.path / "campaign_link");
    std::vector<std::string> names;
    EXPECT_EQ(list_data_files(dir.prefix().c_str(), level_file, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"level_file", "level_link"}));
    EXPECT_EQ(list_data_files(dir.prefix().c_str(), campaign_file, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"campaign_file", "campaign_link"}));
}

TEST_F(MenuTest, EmptyDirectoryMenusReturnAtOnce) {
    TempDir dir;
    push({key_down(SDLK_z)});
    testing::internal::CaptureStdout();
    EXPECT_EQ(campaign_menu(screen, dir.prefix().c_str()), 0);
    EXPECT_EQ(level_menu(screen, dir.prefix().c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(queue_starts_with(SDLK_z));
}

// The 256-byte path holds 255 characters; a longer one is refused, not cut.
TEST_F(MenuTest, CampaignPathsUpToTheBufferSize) {
    TempDir dir;
    const std::string prefix = dir.prefix();
    const size_t room = 255 - prefix.size();
    const std::string fits = "campaign_a" + std::string(room - 10, 'x');
    const std::string too_long = "campaign_b" + std::string(room + 1 - 10, 'x');
    dir.touch(fits);
    dir.touch(too_long);

    push({key_down(SDLK_a)});
    testing::internal::CaptureStdout();
    EXPECT_EQ(campaign_menu(screen, prefix.c_str()), 0);
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()),
              std::vector<std::string>{"Selected campaign: " + prefix + fits});

    push({key_down(SDLK_DOWN), key_down(SDLK_a)});
    testing::internal::CaptureStdout();
    EXPECT_EQ(campaign_menu(screen, prefix.c_str()), 0);
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()),
              std::vector<std::string>{"Path too long: " + prefix + too_long});
}

// Each item is the file's name without its kind: the menu shows the same
// picture as one built from those texts.
TEST_F(MenuTest, CampaignAndLevelItemsAreTheNamesWithoutTheirKind) {
    struct Case {
        const char* name;
        int (*menu)(SDL_Surface*, const char*);
        std::vector<std::string> files;
        std::vector<const char*> items;
    } cases[] = {
        {"campaigns", campaign_menu, {"campaign_tic", "campaign_ab", "level_x"}, {"ab", "tic"}},
        {"levels", level_menu, {"level_7", "level_xyz", "campaign_q"}, {"7", "xyz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const std::string& f : c.files) dir.touch(f);
        flips = 0;
        script.push_back({1, key_down(SDLK_q)});  // leave without a choice
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.menu(screen, dir.prefix().c_str()), 0);
        EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()), std::vector<std::string>{});
        ASSERT_EQ(flips, 100u);
        const Picture seen = first_shown;

        flips = 0;
        TestMenu want(c.items);
        ASSERT_EQ(want.frames(1).first, MENU_GOES_ON);
        EXPECT_TRUE(first_shown == seen);
        EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](Uint16 p) { return p != 0; }), 10);
    }
}

// A listed campaign that cannot be opened when chosen plays nothing, and the
// main menu comes back. A dangling link fails to open for every user, root too.
TEST_F(MenuTest, CampaignThatCannotBeOpenedPlaysNothing) {
    TempDir dir;
    dir.touch("campaign_gone");
    dir.touch("campaign_kept");  // a campaign menu shown again would offer this one
    const fs::path file = dir.path / "campaign_gone";
    push({key_down(SDLK_a)});  // main menu: "select campaign"
    // The campaign menu opens at flip 100, its file already listed.
    script.push_back({100, key_down(SDLK_a), [&] {
                          fs::remove(file);
                          fs::create_symlink(dir.path / "nowhere", file);
                      }});
    // Back at the main menu (flip 200): "quit".
    script.push_back({200, key_down(SDLK_UP)});
    script.push_back({200, key_down(SDLK_a)});
    script.push_back({300, quit_event()});  // should the flow go astray, end it instead of hanging
    testing::internal::CaptureStdout();
    menu(screen, dir.prefix().c_str());
    const std::string path = dir.prefix() + "campaign_gone";
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{"0: select campaign", "Selected campaign: " + path,
                                        "Failed to open file: " + path, "2: quit"}));
    EXPECT_EQ(flips, 99u + 100u + 100u);
}

TEST_F(MenuTest, LevelMenuPlaysTheChosenFile) {
    TempDir dir;
    dir.touch("level_2");
    dir.touch("level_10");
    push({key_down(SDLK_a)});
    testing::internal::CaptureStdout();
    EXPECT_EQ(level_menu(screen, dir.prefix().c_str()), 0);
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Selected level: " + dir.prefix() + "level_10");
}

// Return and Space choose like "a" (Space through the desktop keys).
TEST_F(MenuTest, ReturnAndSpaceSelect) {
    TempDir dir;
    dir.touch("level_2");
    for (SDLKey select : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE}) {
        push({key_down(select)});
        testing::internal::CaptureStdout();
        EXPECT_EQ(level_menu(screen, dir.prefix().c_str()), 0);
        const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
        ASSERT_FALSE(lines.empty()) << select;
        EXPECT_EQ(lines[0], "Selected level: " + dir.prefix() + "level_2") << select;
    }
}

TEST_F(MenuTest, WindowCloseAtTheCampaignMenu) {
    TempDir dir;
    dir.touch("campaign_a");
    push({quit_event()});
    testing::internal::CaptureStdout();
    EXPECT_EQ(campaign_menu(screen, dir.prefix().c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(window_close_requested());
}

// Only the "quit" item ends the flow; the menu's own quit input shows it again.
TEST_F(MenuTest, MainMenuQuitInputShowsTheMainMenuAgain) {
    TempDir dir;
    push({key_down(SDLK_ESCAPE)});
    // The first menu shows 99 frames; flip 100 is the second menu's first frame.
    script.push_back({100, key_down(SDLK_UP)});
    script.push_back({100, key_down(SDLK_a)});
    testing::internal::CaptureStdout();
    menu(screen, dir.prefix().c_str());
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()), (std::vector<std::string>{"-1: ", "2: quit"}));
    EXPECT_EQ(flips, 99u + 100u);
}

TEST_F(MenuTest, WindowCloseEndsTheFlow) {
    TempDir dir;
    push({quit_event()});
    // Should the main menu come back, leave it through "quit" instead of hanging.
    script.push_back({1, key_down(SDLK_UP)});
    script.push_back({1, key_down(SDLK_a)});
    testing::internal::CaptureStdout();
    menu(screen, dir.prefix().c_str());
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()), std::vector<std::string>{"-1: "});
}

}  // namespace
