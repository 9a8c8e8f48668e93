// SPDX-License-Identifier: MIT
// The shipped levels played through the player's own keys by three bots: a
// good player who gathers volleys must reach each level's score, a careless
// one who shoots every sprite on its own must fall short of it, and a middle
// one who lets go at three locks must win the first level of every campaign
// and lose the last: the campaigns must get harder.
//
// The bots see only what is on the screen: the boxes of the sprites drawn in
// the last frame, which of them carry a lock marker or are exploding, how
// bright they are, and the crosshair. Motion is judged from the last two
// frames, as a player's eye would; the level's schedule is never read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "console/config.h"
#include "console/level.h"
#include "player/replay.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr double SCREEN_W = 320;
constexpr double SCREEN_H = 240;
constexpr double FAST = 4;  // crosshair pixels per frame with z held
// With locks held and nothing more in reach, the good player waits up to
// two seconds after the last lock for newcomers, unless a locked sprite will
// be lost within a quarter of a second.
constexpr double IDLE_MARGIN = 15;

// How a bot plays. volley: it lets go once that many are locked (0: at the
// level's lock limit); patience: frames it waits after its last lock for
// newcomers when nothing more is in reach.
struct Style {
    const char* name;
    bool careless;  // taps fire on every sprite instead
    int volley;
    uint32_t patience;
};
constexpr Style GOOD{"good", false, 0, 120};
constexpr Style MIDDLE{"middle", false, 3, 30};
constexpr Style CARELESS{"careless", true, 0, 0};

double px(Fixed v) { return v / 65536.0; }

// World depth from the projected depth of the play camera (w = a z + b).
double world_depth(Fixed projected) {
    constexpr double a = 524 / 65536.0;
    constexpr double b = 13107 / 65536.0;
    const double p = px(projected);
    if (p * a >= 1) return 1e9;
    return p * b / (1 - p * a);
}

// What the player saw of one sprite in the last frame.
struct Sight {
    bool drawn = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box
    double depth = 0;                       // nearest point
    bool off = false;                       // box wholly off the screen
    bool moving = false;                    // seen in the frame before too
    double vx = 0, vy = 0, vdepth = 0;      // change per frame
};

struct Keys {
    int dx = 0, dy = 0;  // -1, 0, 1
    bool fast = false;
    bool fire = false;
};

void set_key(SDLKey key, bool down) { push_key(down ? SDL_KEYDOWN : SDL_KEYUP, key); }

// Presses and releases that turn the held keys into the wanted ones. An axis
// changing direction lets the old key go first: its release stops the axis.
void press(Keys& held, const Keys& want) {
    if (want.fast != held.fast) set_key(SDLK_z, want.fast);
    if (want.fire != held.fire) set_key(SDLK_a, want.fire);
    auto axis = [](int had, int wants, SDLKey minus, SDLKey plus) {
        if (had == wants) return;
        if (had != 0) set_key(had < 0 ? minus : plus, false);
        if (wants != 0) set_key(wants < 0 ? minus : plus, true);
    };
    axis(held.dx, want.dx, SDLK_LEFT, SDLK_RIGHT);
    axis(held.dy, want.dy, SDLK_UP, SDLK_DOWN);
    held = want;
}

void drain() {
    SDL_Event e;
    while (poll_event(&e)) {}
}

struct Target {
    int index;
    double ax, ay;  // where to put the crosshair
    double reach;   // frames to get there
};

class Player {
public:
    Player(const Level& level, const Style& style)
        : level_(level),
          style_(style),
          volley_(style.volley > 0 ? std::min(style.volley, level.max_targets) : level.max_targets),
          sights_(level.nsprites) {}

    // Looks at the frame just shown. visible_before: the flags before it.
    void look(const std::vector<uint8_t>& visible_before) {
        for (int i = 0; i < level_.nsprites; ++i) {
            const Sprite& s = level_.sprites[i];
            Sight& v = sights_[i];
            const bool drawn = visible_before[i] == 1 && s.visible == 1 && current_frame(s) != nullptr;
            if (!drawn) {
                v = Sight{};
                continue;
            }
            Sight now;
            now.drawn = true;
            now.x0 = px(s.bbox_min.x);
            now.y0 = px(s.bbox_min.y);
            now.x1 = px(s.bbox_max.x);
            now.y1 = px(s.bbox_max.y);
            now.depth = world_depth(s.bbox_min.z);
            now.off = std::min(now.x1, SCREEN_W) <= std::max(now.x0, 0.0) ||
                      std::min(now.y1, SCREEN_H) <= std::max(now.y0, 0.0);
            if (v.drawn) {
                now.moving = true;
                now.vx = (now.x0 + now.x1 - v.x0 - v.x1) / 2;
                now.vy = (now.y0 + now.y1 - v.y0 - v.y1) / 2;
                now.vdepth = now.depth - v.depth;
            }
            v = now;
        }
    }

    Keys decide(const LevelRun& run) {
        if (run.locks > locks_) last_lock_ = run.frame;
        locks_ = run.locks;
        const double cx = px(run.crosshair.x);
        const double cy = px(run.crosshair.y);
        Keys want = held_;

        if (style_.careless) {
            // A tap: fire goes down when the crosshair is on a sprite and up
            // again in the next frame, whatever it caught.
            want.fire = !held_.fire && on_target(cx, cy);
        } else {
            want.fire = true;
            if (held_.fire && must_fire(run, cx, cy)) want.fire = false;
        }

        const Target* t = nullptr;
        Target best{};
        if (find_target(cx, cy, deadline(), best)) t = &best;
        if (t == nullptr) {
            want.dx = want.dy = 0;
            want.fast = false;
        } else {
            const double dx = t->ax - cx;
            const double dy = t->ay - cy;
            want.dx = dx > 1 ? 1 : dx < -1 ? -1 : 0;
            want.dy = dy > 1 ? 1 : dy < -1 ? -1 : 0;
            want.fast = std::max(std::fabs(dx), std::fabs(dy)) > 6;
        }
        return want;
    }

    Keys held_;

private:
    // Enough of the box on the screen and bright enough to be seen.
    bool in_view(const Sight& v) const {
        if (!v.drawn) return false;
        const double far = px(level_.max_fade_depth);
        const double near = px(level_.min_fade_depth);
        if (far > near && v.depth > far - 0.1 * (far - near)) return false;
        return std::min(v.x1, SCREEN_W) - std::max(v.x0, 0.0) >= 3 &&
               std::min(v.y1, SCREEN_H) - std::max(v.y0, 0.0) >= 3;
    }

    // Frames until the sprite is lost to the player: it passes the camera,
    // or its box leaves the screen (and may be taken out of play unseen).
    double time_left(const Sight& v) const {
        if (v.off) return 0;
        double t = 1e9;
        if (!v.moving) return t;
        if (v.vdepth < 0) t = std::min(t, (v.depth - 3) / -v.vdepth);
        if (v.vx > 0) t = std::min(t, (SCREEN_W - v.x0 - 3) / v.vx);
        if (v.vx < 0) t = std::min(t, (v.x1 - 3) / -v.vx);
        if (v.vy > 0) t = std::min(t, (SCREEN_H - v.y0 - 3) / v.vy);
        if (v.vy < 0) t = std::min(t, (v.y1 - 3) / -v.vy);
        return t;
    }

    // Time left to the first locked sprite that is about to be lost.
    double deadline() const {
        double d = 1e9;
        for (int i = 0; i < level_.nsprites; ++i) {
            const Sprite& s = level_.sprites[i];
            if (sights_[i].drawn && s.target_locked == 1) d = std::min(d, time_left(sights_[i]));
        }
        return d;
    }

    bool lockable(int i) const {
        const Sprite& s = level_.sprites[i];
        return in_view(sights_[i]) && s.target_locked == 0 && s.playing == 0;
    }

    bool on_target(double cx, double cy) const {
        for (int i = 0; i < level_.nsprites; ++i) {
            const Sight& v = sights_[i];
            if (lockable(i) && v.x0 < cx && cx < v.x1 && v.y0 < cy && cy < v.y1) return true;
        }
        return false;
    }

    // The nearest sprite that can be locked before it, or any sprite
    // already locked, is lost.
    bool find_target(double cx, double cy, double deadline, Target& best) const {
        bool found = false;
        for (int i = 0; i < level_.nsprites; ++i) {
            if (!lockable(i)) continue;
            const Sight& v = sights_[i];
            // Aim at the middle of the part on the screen, led by the two
            // frames before the lock test sees the crosshair there.
            const double ax = (std::max(v.x0, 0.0) + std::min(v.x1, SCREEN_W)) / 2 + 2 * v.vx;
            const double ay = (std::max(v.y0, 0.0) + std::min(v.y1, SCREEN_H)) / 2 + 2 * v.vy;
            const double dist = std::max(std::fabs(ax - cx), std::fabs(ay - cy));
            // Chasing a moving sprite takes longer.
            const double speed = std::max(std::fabs(v.vx), std::fabs(v.vy));
            const double closing = FAST - std::min(speed, FAST - 0.5);
            const double reach = dist / closing + 3;
            if (reach + 2 > time_left(v) || reach + 2 > deadline) continue;
            if (!found || reach < best.reach) {
                best = Target{i, ax, ay, reach};
                found = true;
            }
        }
        return found;
    }

    bool must_fire(const LevelRun& run, double cx, double cy) const {
        int locked = 0;
        for (int i = 0; i < level_.nsprites; ++i) {
            if (sights_[i].drawn && level_.sprites[i].target_locked == 1) ++locked;
        }
        if (locked == 0) return false;
        if (run.locks >= volley_) return true;
        const double d = deadline();
        if (d < 4) return true;
        Target t;
        if (find_target(cx, cy, d, t)) return false;
        // Nothing more to catch now: wait a little for newcomers while the
        // locked ones are safe, then let go.
        return d < IDLE_MARGIN || run.frame - last_lock_ > style_.patience;
    }

    const Level& level_;
    const Style& style_;
    int volley_;
    int locks_ = 0;
    uint32_t last_lock_ = 0;
    std::vector<Sight> sights_;
};

struct Outcome {
    int score = 0;
    int required = 0;
    int frames = 0;  // the level's last frame
    int lock_limit = 0;
    int appeared = 0;          // sprites drawn on the screen at some time
    int lost = 0;              // locks lost to a pass or a hide
    std::vector<int> volleys;  // count of volleys by size
};

SDL_Surface* screen = nullptr;

// With VOLLEY_RECORD_REPLAYS naming a directory, the good player's runs
// are recorded there as LEVEL.replay (scripts/record_replays.sh).
const char* replay_directory() {
    const char* dir = std::getenv("VOLLEY_RECORD_REPLAYS");
    return dir != nullptr && *dir != '\0' ? dir : nullptr;
}

Outcome play(const std::string& path, const Style& style) {
    Outcome out;
    seed_random(1);
    Level level{};
    replay_set_mode("-l");
    replay_load_begin();
    const bool read = read_level(path.c_str(), level) == 0;
    replay_load_end(path.c_str(), read);
    if (!read) {
        ADD_FAILURE() << "cannot read " << path;
        return out;
    }
    const bool recorded = &style == &GOOD && replay_directory() != nullptr;
    if (recorded) replay_attempt(level);
    reset_level(level);
    out.required = level.score;
    out.frames = level.last_frame;
    out.lock_limit = level.max_targets;
    // No volley is larger than the level's sprites, whatever the limit says.
    out.volleys.assign(static_cast<size_t>(std::max(0, std::min(level.max_targets, level.nsprites))) + 2, 0);
    drain();
    reset_pad_state();
    clear_window_close();

    Player player(level, style);
    LevelRun run{};
    std::vector<uint8_t> before(level.nsprites);
    std::vector<uint8_t> was_locked(level.nsprites);
    std::vector<uint8_t> counted(level.nsprites);
    bool more = level_run_start(run, level);
    while (more) {
        press(player.held_, player.decide(run));
        for (int i = 0; i < level.nsprites; ++i) {
            before[i] = level.sprites[i].visible;
            was_locked[i] = level.sprites[i].visible == 1 && level.sprites[i].target_locked == 1;
        }
        const int total = run.total;
        // Played unseen, as volley -v plays: the boxes come from the
        // projection, and the pixels nobody looks at would cost most of the run.
        more = level_run_frame(nullptr, run, nullptr);
        if (run.total > total) {
            const int n = static_cast<int>(std::lround(std::sqrt(run.total - total)));
            ++out.volleys[std::min<size_t>(n, out.volleys.size() - 1)];
        }
        player.look(before);
        for (int i = 0; i < level.nsprites; ++i) {
            const Sprite& s = level.sprites[i];
            if (was_locked[i] && s.visible == 0) ++out.lost;  // passed the camera or taken out of play
            if (s.visible == 0) {
                counted[i] = 0;  // its next entry is a new sprite to shoot
            } else if (before[i] == 1 && s.playing == 0 && !counted[i]) {
                counted[i] = 1;
                ++out.appeared;
            }
        }
    }
    if (recorded) {
        replay_run_over(run);
        const std::string name = fs::path(path).filename().string() + ".replay";
        std::FILE* file = std::fopen((fs::path(replay_directory()) / name).c_str(), "w");
        EXPECT_NE(file, nullptr) << name;
        if (file != nullptr) {
            const std::string text = replay_text(replay_recorded());
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        replay_stop();
    }
    press(player.held_, Keys{});
    drain();
    out.score = run.total;
    free_level(level);
    return out;
}

std::vector<std::string> shipped_levels() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(VOLLEY_SOURCE_DIR) / "data", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("level_", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string describe(const Outcome& o) {
    std::string s = std::to_string(o.score) + " (volleys";
    for (size_t n = 1; n < o.volleys.size(); ++n) {
        if (o.volleys[n] > 0) s += " " + std::to_string(o.volleys[n]) + "x" + std::to_string(n);
    }
    return s + ")";
}

class Playability : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(chdir(VOLLEY_SOURCE_DIR), 0);  // levels name their shapes from here
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
};

TEST(PlayabilitySet, LevelsAreShipped) { EXPECT_FALSE(shipped_levels().empty()); }

// Levels whose score a good player does not reach yet; they are played and
// the careless player is checked, and they fail once they become winnable so
// that they leave this list.
const std::vector<std::string> UNDER_REVIEW = {};

// Where the level stands in the shipped campaigns: whether it opens one and
// whether it closes one.
struct Standing {
    std::vector<std::string> opens, closes;
};

Standing standing(const std::string& level) {
    Standing st;
    std::vector<fs::path> lists;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(VOLLEY_SOURCE_DIR) / "data", ec)) {
        if (entry.path().filename().string().rfind("campaign_", 0) == 0) lists.push_back(entry.path());
    }
    std::sort(lists.begin(), lists.end());
    for (const fs::path& list : lists) {
        static LevelNames names;
        int32_t count = 0;
        EXPECT_EQ(read_level_list(list.c_str(), names, count), 0) << list;
        if (count == 0) continue;
        const std::string campaign = list.filename().string();
        if (names[0] == level) st.opens.push_back(campaign);
        if (names[count - 1] == level) st.closes.push_back(campaign);
    }
    return st;
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

TEST_P(Playability, GoodWinsCarelessLosesMiddleFollowsTheCampaigns) {
    const std::string path = "data/" + GetParam();
    const Outcome good = play(path, GOOD);
    const Outcome middle = play(path, MIDDLE);
    const Outcome careless = play(path, CARELESS);
    std::printf(
        "%s: required %d, good %s, middle %s, careless %s; %d sprites came into play, good player lost %d "
        "locks\n",
        GetParam().c_str(), good.required, describe(good).c_str(), describe(middle).c_str(), describe(careless).c_str(),
        good.appeared, good.lost);
    // Read by scripts/level_curves.py from --gtest_output=json.
    RecordProperty("frames", good.frames);
    RecordProperty("lock_limit", good.lock_limit);
    RecordProperty("required", good.required);
    RecordProperty("good", good.score);
    RecordProperty("middle", middle.score);
    RecordProperty("careless", careless.score);
    EXPECT_LT(careless.score, careless.required) << "a careless player wins " << GetParam();

    const Standing st = standing(GetParam());
    if (!st.opens.empty() && !st.closes.empty()) {
        ADD_FAILURE() << GetParam() << " opens " << joined(st.opens) << " and closes " << joined(st.closes)
                      << ": a campaign's last level must be harder than another's first";
    } else if (!st.opens.empty()) {
        EXPECT_GE(middle.score, middle.required)
            << "a middle player cannot win " << GetParam() << ", the first level of " << joined(st.opens);
    } else if (!st.closes.empty()) {
        EXPECT_LT(middle.score, middle.required)
            << "a middle player wins " << GetParam() << ", the last level of " << joined(st.closes);
    }

    if (std::find(UNDER_REVIEW.begin(), UNDER_REVIEW.end(), GetParam()) != UNDER_REVIEW.end()) {
        EXPECT_LT(good.score, good.required) << GetParam() << " is winnable now: take it off UNDER_REVIEW";
        GTEST_SKIP() << "good player scores " << good.score << " of the " << good.required << " required";
    }
    EXPECT_GE(good.score, good.required) << "a good player cannot win " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Shipped, Playability, ::testing::ValuesIn(shipped_levels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
