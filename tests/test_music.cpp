// SPDX-License-Identifier: MIT
// Music: the song files, the synthesiser's layers and bar lines, and what
// SDL's disk audio driver records of a level: music at rest (or silence
// with the music off), and every lock tone and volley on the beat grid.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_framerate.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "console/level.h"
#include "player/music.h"
#include "player/sound.h"
#include "support.h"
#include "support_level.h"

namespace {

const std::string DATA = std::string(VOLLEY_SOURCE_DIR) + "/data/";

std::string write(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = (dir.path / name).string();
    std::ofstream(path) << text;
    return path;
}

const char* const GOOD_HEAD =
    "tempo 120\nkey 9 minor\nloop 1\nsteps 32\n"
    "voice 0 0 square 50 0 100 50 50 50 0\n"
    "voice 1 1 noise 50 0 50 0 10 50 0\n";

TEST(SongFiles, BadLinesAreNamedWithTheirNumber) {
    TempDir dir;
    const struct {
        const char* what;
        std::string text;
        const char* why;
    } cases[] = {
        {"slow tempo", "tempo 20\nsteps 16\n", "line 1: the tempo is 80 to 200"},
        {"steps not bars", "tempo 100\nsteps 17\n", "line 2: the steps are whole bars of 16, at most 65536"},
        {"a seventh key", "tempo 100\nkey 12 major\nsteps 16\n", "line 2: a key is 0 to 11 and major or minor"},
        {"voices out of order", "tempo 100\nsteps 16\nvoice 1 0 saw 50 0 1 0 1 50 0\n", nullptr},
        {"unknown wave", "tempo 100\nsteps 16\nvoice 0 0 sine 50 0 1 0 1 50 0\n", nullptr},
        {"note past the end", std::string(GOOD_HEAD) + "note 32 0 60 1 100\n", nullptr},
        {"note of no voice", std::string(GOOD_HEAD) + "note 0 2 60 1 100\n", nullptr},
        {"notes out of order", std::string(GOOD_HEAD) + "note 4 0 60 1 100\nnote 3 0 60 1 100\n",
         "line 8: the notes are in the order of their steps"},
        {"no steps", "tempo 100\n", "no tempo or no steps"},
        {"a stray word", std::string(GOOD_HEAD) + "chord 1 2 3\n", "line 7: unknown line"},
    };
    for (const auto& c : cases) {
        Song song;
        std::string why;
        EXPECT_FALSE(song_read(write(dir, "bad.song", c.text).c_str(), song, why)) << c.what;
        if (c.why != nullptr) {
            EXPECT_EQ(why, c.why) << c.what;
        } else {
            EXPECT_EQ(why.rfind("line ", 0), 0u) << c.what << ": " << why;
        }
    }
    Song song;
    std::string why;
    EXPECT_FALSE(song_read((dir.path / "none.song").c_str(), song, why));
    EXPECT_EQ(why, "cannot be opened");
}

// What the game ships: every campaign in data/ has a track in the table,
// and every track the game asks for by name reads.
TEST(SongFiles, EveryCampaignHasATrackAndEveryTrackReads) {
    std::ifstream table(DATA + "music/campaigns");
    ASSERT_TRUE(table) << "data/music/campaigns";
    std::vector<std::string> campaigns, tracks = {"menu", "won", "lost"};
    for (std::string file, track; table >> file;) {
        if (file[0] == '#') {
            std::getline(table, file);
            continue;
        }
        table >> track;
        campaigns.push_back(file);
        tracks.push_back(track);
    }
    for (const auto& e : std::filesystem::directory_iterator(DATA)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("campaign_", 0) != 0) continue;
        EXPECT_NE(std::find(campaigns.begin(), campaigns.end(), name), campaigns.end()) << name;
    }
    for (const std::string& t : tracks) {
        Song song;
        std::string why;
        EXPECT_TRUE(song_read((DATA + "music/" + t + ".song").c_str(), song, why)) << t << ": " << why;
        EXPECT_FALSE(song.notes.empty()) << t;
        EXPECT_EQ(song.loop, t != "won" && t != "lost") << t;
    }
}

// The loudness of each of the next sixteenths rendered (mono).
std::vector<double> step_levels(Synth& synth, int steps, int rate) {
    std::vector<double> levels;
    for (int k = 0; k < steps; ++k) {
        uint64_t step = 0;
        while (sixteenth_frame(step + 1, synth.song->tempo, rate) <= synth.frame) ++step;
        const int n = static_cast<int>(sixteenth_frame(step + 1, synth.song->tempo, rate) - synth.frame);
        std::vector<Sint16> out(static_cast<size_t>(std::max(n, 1)));
        synth_render(synth, out.data(), n, 1, 10);
        double sum = 0;
        for (Sint16 v : out) sum += double(v) * v;
        levels.push_back(std::sqrt(sum / std::max(n, 1)));
    }
    return levels;
}

// A layer is taken on, and let go, only at a bar line, whenever it was asked
// for within the bar.
TEST(Synth, LayersComeAndGoOnBarLines) {
    TempDir dir;
    // Layer 0 is silent; layer 1 plays a short note on every sixteenth.
    std::string text = GOOD_HEAD;
    for (int s = 0; s < 32; ++s) text += "note " + std::to_string(s) + " 1 100 1 100\n";
    Song song;
    std::string why;
    ASSERT_TRUE(song_read(write(dir, "layers.song", text).c_str(), song, why)) << why;
    constexpr int RATE = 22050;
    Synth synth;
    synth_start(synth, &song, RATE);
    std::vector<double> a = step_levels(synth, 5, RATE);
    EXPECT_EQ(*std::max_element(a.begin(), a.end()), 0.0) << "layer 1 not asked for";
    synth.wanted_layers = 1;  // asked for in the bar's sixth sixteenth
    a = step_levels(synth, 11, RATE);
    EXPECT_EQ(*std::max_element(a.begin(), a.end()), 0.0) << "not before the bar line";
    EXPECT_EQ(synth.active_layers, 0);
    a = step_levels(synth, 4, RATE);
    EXPECT_EQ(synth.active_layers, 1);
    EXPECT_GT(*std::min_element(a.begin(), a.end()), 1000.0) << "from the bar line on, every sixteenth";
    synth.wanted_layers = 0;
    a = step_levels(synth, 12, RATE);
    EXPECT_GT(*std::min_element(a.begin(), a.end()), 1000.0) << "it plays the bar out";
    a = step_levels(synth, 3, RATE);  // the loop's first bar again: the layer let go
    EXPECT_EQ(synth.active_layers, 0);
    EXPECT_LT(a[2], 50.0) << "released at the bar line";
}

// The game asks for the layers through its sounds: a lock brings the
// drums, the lock limit the lead, a volley or a miss lets both go.
TEST(Synth, LockCountsAskForTheLayers) {
    const struct {
        const char* what;
        void (*act)();
        int wanted;
    } steps[] = {
        {"first lock of four", [] { music_locks(1, 4); }, 1}, {"third", [] { music_locks(3, 4); }, 1},
        {"the limit", [] { music_locks(4, 4); }, 2},          {"volley", [] { music_fired(); }, 0},
        {"a lock again", [] { music_locks(1, 2); }, 1},       {"a miss", [] { music_missed(); }, 0},
        {"a limit of one", [] { music_locks(1, 1); }, 2},
    };
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 512), 0);
    SDL_PauseAudio(1);
    music_open((DATA + "music/").c_str(), 22050, 2, nullptr);
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(music_wanted_layers(), s.wanted) << s.what;
    }
    music_close();
    Mix_CloseAudio();
    SDL_Quit();
}

// ---------------------------------------------------------------------------
// The stream.

class MusicStream : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        file = (dir.path / "stream.raw").string();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override {
        sound_close();
        music_set_volume(7);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        DisplayTest::TearDown();
    }
    // The first channel of what was recorded. SDL may play the mixer's mono
    // in stereo (sdl12-compat opens its device with two channels): then
    // every sample comes twice, left and right alike.
    std::vector<Sint16> recorded() const {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Sint16> all(bytes.size() / sizeof(Sint16));
        std::memcpy(all.data(), bytes.data(), all.size() * sizeof(Sint16));
        size_t step = static_cast<size_t>(channels);
        if (channels == 1 && all.size() % 2 == 0) {
            bool pairs = std::any_of(all.begin(), all.end(), [](Sint16 v) { return v != 0; });
            for (size_t i = 0; pairs && i + 1 < all.size(); i += 2) pairs = all[i] == all[i + 1];
            if (pairs) step = 2;
        }
        std::vector<Sint16> s;
        for (size_t i = 0; i < all.size(); i += step) s.push_back(all[i]);
        return s;
    }
    void open(int music) {
        music_set_volume(music);
        ASSERT_TRUE(sound_open((DATA + "sounds/").c_str()));
        Uint16 format = 0;
        ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
        ASSERT_EQ(format, AUDIO_S16SYS);
    }
    // Plays the level's frames at their pace; calls during(frame) before each.
    template <typename F>
    void play(Level& level, F during) {
        LevelRun run{};
        ASSERT_TRUE(level_run_start(run, level));
        FPSmanager pace;
        SDL_initFramerate(&pace);
        SDL_setFramerate(&pace, 60);
        while (true) {
            during(run);
            if (!level_run_frame(screen, run, &pace)) break;
        }
    }
    TempDir dir;
    std::string file;
    int rate = 0, channels = 0;
};

TEST_F(MusicStream, ALevelAtRestPlaysItsTrackAndIsSilentWithTheMusicOff) {
    for (int music : {7, 0}) {
        open(music);
        music_choose_level((DATA + "level_1_scouts").c_str());
        music_play_level();
        Level level = cube_level(1, 90, 4);
        play(level, [](const LevelRun&) {});
        sound_close();
        free_level(level);
        const std::vector<Sint16> s = recorded();
        ASSERT_GT(s.size(), static_cast<size_t>(rate)) << "at least a second was recorded";
        double sum = 0;
        int peak = 0;
        for (Sint16 v : s) {
            sum += double(v) * v;
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        const double rms = std::sqrt(sum / static_cast<double>(s.size()));
        if (music == 0) {
            EXPECT_EQ(peak, 0) << "music 0: silence";
        } else {
            EXPECT_GT(rms, 1000.0) << "music " << music << ": the track is heard";
            EXPECT_LT(peak, 32767) << "and not clipped";
        }
    }
}

// Locks made and volleys let go at irregular frames, the music off so that
// only the effects are in the stream: each starts on a line of the grid of
// the level's track, a sixteenth for a lock and an eighth for a volley.
// The track is heard for a moment first: its first sample, the grid's first
// line, tells where the game's count of frames lies in the file (the driver
// writes silence before the mixer's first callback).
TEST_F(MusicStream, LockTonesAndVolleysStartOnTheBeatGrid) {
    open(7);
    music_choose_level((DATA + "level_1_scouts").c_str());  // the first campaign's track
    music_play_level();
    const uint64_t origin = music_origin();
    SDL_Delay(150);
    music_set_volume(0);
    SDL_Delay(150);
    Song song;
    std::string why;
    ASSERT_TRUE(song_read((DATA + "music/cadet.song").c_str(), song, why)) << why;

    // Targets shown one at a time on the view axis; fire held from frame 5.
    constexpr int LOCKS = 7;
    // Each volley's explosions die away before the next lock.
    const int shown[LOCKS] = {13, 47, 86, 111, 200, 236, 330};
    Level level = cube_level(LOCKS + 1, 420, LOCKS + 1);
    for (int i = 0; i < LOCKS; ++i) add_change(level, shown[i], i, 1, 1, 100 + 10 * i);
    struct Event {
        bool volley;
        uint64_t before;  // stream written when its frame began
    };
    std::vector<Event> events;
    int locks = 0;
    uint64_t frame_began = 0;  // of the frame just played
    play(level, [&](const LevelRun& run) {
        if (run.locks > locks) events.push_back({false, frame_began});
        if (run.locks == 0 && locks > 0) events.push_back({true, frame_began});
        locks = run.locks;
        if (run.frame == 5 || run.frame == 150 || run.frame == 262) push_key(SDL_KEYDOWN, SDLK_a);
        if (run.frame == 128 || run.frame == 250 || run.frame == 360) push_key(SDL_KEYUP, SDLK_a);
        frame_began = music_position();
    });
    SDL_Delay(600);
    sound_close();
    free_level(level);
    ASSERT_EQ(events.size(), static_cast<size_t>(LOCKS + 3)) << "seven locks and three volleys";

    const std::vector<Sint16> s = recorded();
    const auto first = std::find_if(s.begin(), s.end(), [](Sint16 v) { return v != 0; });
    ASSERT_NE(first, s.end());
    const size_t lead = static_cast<size_t>(first - s.begin()) - static_cast<size_t>(origin);
    // The track, then silence from when the music was turned off.
    const size_t quiet = static_cast<size_t>(std::find(first, s.end(), Sint16{0}) - s.begin());
    ASSERT_GT(quiet - lead - origin, static_cast<size_t>(rate / 10)) << "the track was heard first";
    // Onsets, as frames the game mixed: the first sample after 40 ms of silence.
    std::vector<uint64_t> onsets;
    size_t last = 0;
    for (size_t i = quiet; i < s.size(); ++i) {
        if (s[i] == 0) continue;
        if (onsets.empty() || i - last > static_cast<size_t>(rate / 25)) onsets.push_back(i - lead);
        last = i;
    }
    ASSERT_EQ(onsets.size(), events.size()) << "one sound for each, silence between";
    const double ms = rate / 1000.0;
    for (size_t k = 0; k < onsets.size(); ++k) {
        const uint64_t every = events[k].volley ? 2 : 1;
        const uint64_t at = onsets[k] - origin;
        uint64_t line = at * static_cast<uint64_t>(song.tempo) / (static_cast<uint64_t>(rate) * 15) / every;
        while (sixteenth_frame((line + 1) * every, song.tempo, rate) <= at) ++line;
        const double after = double(at - sixteenth_frame(line * every, song.tempo, rate));
        EXPECT_LE(after, 2 * ms + 1) << (events[k].volley ? "volley " : "lock ") << k << " at " << onsets[k];
        // And no later than the next line after the sound fell due.
        const double late = double(onsets[k]) - double(events[k].before);
        EXPECT_GE(late, 0) << k;
        EXPECT_LT(late, double(sixteenth_frame(every, song.tempo, rate)) + 60 * ms) << k;
    }
}

// The lock tones are in the key of the level's track: the first lock on its
// root, the third a minor third above it in a minor key.
TEST_F(MusicStream, LockTonesTakeTheTracksKey) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    open(0);
    SDL_PauseAudio(1);
    const auto length = [](int count, int limit) {
        sound_lock(count, limit);
        Uint32 alen = 0;
        for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel)
            if (Mix_Playing(channel)) alen = Mix_GetChunk(channel)->alen;
        Mix_HaltChannel(-1);
        return double(alen);
    };
    const double c_root = length(1, 8), c_third = length(3, 8);
    EXPECT_NEAR(c_root / c_third, std::exp2(4 / 12.0), 0.01) << "no track yet: C major, as the file sounds";
    music_choose_campaign((DATA + "campaign_tour").c_str());  // E minor
    music_choose_level((DATA + "level_1_scouts").c_str());
    music_play_level();
    const double e_root = length(1, 8), e_third = length(3, 8);
    EXPECT_NEAR(c_root / e_root, std::exp2(4 / 12.0), 0.01) << "E is four semitones above C";
    EXPECT_NEAR(e_root / e_third, std::exp2(3 / 12.0), 0.01) << "a minor third";
    EXPECT_NEAR(length(8, 8), e_root / 2, e_root * 0.01) << "the limit an octave up";
}

}  // namespace
