// SPDX-License-Identifier: MIT
// Sound: what the loops start, judged on the mixer's channels, and what a
// played level sounds like, judged on the mixed stream that SDL's disk audio
// driver records.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <SDL_framerate.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "console/game.h"
#include "console/level.h"
#include "console/menu.h"
#include "console/text.h"
#include "player/sound.h"
#include "support.h"
#include "support_level.h"

namespace {

const std::string SOUNDS = std::string(VOLLEY_SOURCE_DIR) + "/data/sounds/";

// A display, and sound on the dummy driver with the device paused: nothing
// is mixed, so every sound started stays counted by Mix_Playing until the
// test halts it.
class SoundEvents : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_TRUE(sound_open(SOUNDS.c_str()));
        SDL_PauseAudio(1);
    }
    void TearDown() override {
        sound_close();
        sound_set_muted(false);
        DisplayTest::TearDown();
    }
    // Sounds started since the last call.
    static int started() {
        const int n = Mix_Playing(-1);
        Mix_HaltChannel(-1);
        return n;
    }
};

TEST_F(SoundEvents, LevelFramesStartOneSoundPerLockFrameAVolleyWithItsExplosionsAndAMiss) {
    // Sprites 0 to 6 on the view axis, under the crosshair; 7 rushes past
    // the camera off to the side; 8 is hit and then rushes past.
    Level level = cube_level(9, 1000, 8);
    add_change(level, 1, 0, 1, 1, 100);
    for (int i = 1; i < 4; ++i) add_change(level, 2, i, 1, 1, 100 + 20 * i);
    for (int i = 4; i < 7; ++i) add_change(level, 4, i, 1, 1, 100 + 20 * i);
    LevelRun run{};
    ASSERT_TRUE(level_run_start(run, level));
    struct Step {
        const char* what;
        std::vector<SDL_Event> events;
        int locks;   // lock count after the frame
        int total;   // score after the frame
        int sounds;  // sounds started in the frame
    };
    const std::vector<Step> steps = {
        {"nothing happens", {}, 0, 0, 0},
        {"first lock", {key_down(SDLK_a)}, 1, 0, 1},
        {"three locks in one frame: one tone", {}, 4, 0, 1},
        {"held, nothing new", {}, 4, 0, 0},
        {"three more", {}, 7, 0, 1},
        {"volley of seven: burst and four explosions", {key_up(SDLK_a)}, 0, 49, 5},
        {"explosions go on, nothing starts", {}, 0, 49, 0},
    };
    for (const Step& step : steps) {
        for (const SDL_Event& e : step.events) push_event(e);
        ASSERT_TRUE(level_run_frame(screen, run, nullptr)) << step.what;
        EXPECT_EQ(run.locks, step.locks) << step.what;
        EXPECT_EQ(run.total, step.total) << step.what;
        EXPECT_EQ(started(), step.sounds) << step.what;
    }

    // One locked and fired, the other let through; both then pass the camera.
    add_change(level, run.frame, 7, 1, 1, 60, -8, 40);
    add_change(level, run.frame, 8, 1, 1, 60, -8);
    ASSERT_TRUE(level_run_frame(screen, run, nullptr));
    push_key(SDL_KEYDOWN, SDLK_a);
    ASSERT_TRUE(level_run_frame(screen, run, nullptr));
    EXPECT_EQ(started(), 1) << "the lock of sprite 8";
    push_key(SDL_KEYUP, SDLK_a);
    ASSERT_TRUE(level_run_frame(screen, run, nullptr));
    EXPECT_EQ(started(), 2) << "a volley of one: burst and explosion";
    int passed = 0;
    int missed_sounds = 0;
    for (int frame = 0; frame < 20 && passed < 2; ++frame) {
        const int visible = level.sprites[7].visible + level.sprites[8].visible;
        ASSERT_TRUE(level_run_frame(screen, run, nullptr));
        const int now = level.sprites[7].visible + level.sprites[8].visible;
        passed += visible - now;
        missed_sounds += started();
    }
    ASSERT_EQ(passed, 2) << "both passed the camera";
    EXPECT_EQ(level.sprites[7].destroyed, 1);
    EXPECT_EQ(missed_sounds, 1) << "only the unhit one is a miss";
    free_level(level);
}

TEST_F(SoundEvents, DemoLocksAndVolleysSoundLikeTheLevel) {
    auto run = std::make_unique<DemoRun>();
    demo_start(*run);
    // Two of the falling cubes moved onto the view axis, under the crosshair.
    for (int i = 0; i < 2; ++i) translate(0, 0, F(300 + 20 * i), 0, run->cubes[i].msprites[0]);
    ASSERT_TRUE(demo_frame(screen, *run, nullptr));
    EXPECT_EQ(started(), 0) << "nothing happens";
    push_key(SDL_KEYDOWN, SDLK_a);
    ASSERT_TRUE(demo_frame(screen, *run, nullptr));
    const int fired = run->locks;
    ASSERT_GE(fired, 2);
    EXPECT_EQ(started(), 1) << "one tone for the locks of a frame";
    push_key(SDL_KEYUP, SDLK_a);
    ASSERT_TRUE(demo_frame(screen, *run, nullptr));
    EXPECT_EQ(started(), 1 + std::min(fired, 4)) << "burst and the explosions of up to four cubes";
    demo_end(*run);
}

// The lock tones are pitched copies of one sound: the higher the tone, the
// shorter the copy, so the length of what plays orders the pitches.
TEST_F(SoundEvents, LockTonesRunFromTheLowestAtTheFirstLockToTheHighestAtTheLimit) {
    const auto length = [](int count, int limit) {
        sound_lock(count, limit);
        Uint32 alen = 0;
        for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel)
            if (Mix_Playing(channel)) alen = Mix_GetChunk(channel)->alen;
        EXPECT_EQ(started(), 1);
        return alen;
    };
    const Uint32 lowest = length(1, 1);
    const Uint32 highest = length(8, 8);
    ASSERT_LT(highest, lowest * 3 / 4) << "the highest is well above the lowest";
    for (int limit : {2, 3, 4, 5, 6, 7, 8, 12}) {
        EXPECT_EQ(length(1, limit), lowest) << "first lock of " << limit;
        EXPECT_EQ(length(limit, limit), highest) << "last lock of " << limit;
        for (int count = 2; count <= limit; ++count) {
            if (limit <= 8)
                EXPECT_LT(length(count, limit), length(count - 1, limit)) << count << " of " << limit;
            else
                EXPECT_LE(length(count, limit), length(count - 1, limit)) << count << " of " << limit;
        }
    }
    EXPECT_EQ(length(0, 5), lowest) << "out of range counts are held to the ends";
    EXPECT_EQ(length(9, 5), highest);
    // A level may allow any int32 number of locks: no overflow, no step
    // outside the tones.
    for (int limit : {1073741825, INT32_MAX}) {
        EXPECT_EQ(length(1, limit), lowest) << "first lock of " << limit;
        EXPECT_EQ(length(limit, limit), highest) << "last lock of " << limit;
        EXPECT_LT(length(limit / 2, limit), lowest) << "half way to " << limit;
    }
    EXPECT_EQ(length(INT32_MIN, INT32_MIN), lowest) << "a negative limit";
}

// The device runs at the files' own format, so what plays is each file's
// samples as stored: nothing was resampled or widened at start-up, and no
// buffer is bigger than its sound.
TEST_F(SoundEvents, PlainEffectsPlayTheFilesSamplesUnconverted) {
    const struct {
        const char* file;
        void (*start)();
    } effects[] = {
        {"missed", sound_missed},
        {"menu_turn", sound_menu_turn},
        {"menu_select", sound_menu_select},
        {"won", [] { sound_result(true); }},
        {"failed", [] { sound_result(false); }},
    };
    for (const auto& e : effects) {
        SDL_AudioSpec spec;
        Uint8* wav = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV((SOUNDS + e.file + ".wav").c_str(), &spec, &wav, &length), nullptr) << e.file;
        e.start();
        const Mix_Chunk* chunk = nullptr;
        for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel)
            if (Mix_Playing(channel)) chunk = Mix_GetChunk(channel);
        EXPECT_EQ(started(), 1) << e.file;
        ASSERT_NE(chunk, nullptr) << e.file;
        EXPECT_EQ(chunk->alen, length) << e.file;
        EXPECT_TRUE(chunk->alen == length && std::memcmp(chunk->abuf, wav, length) == 0) << e.file;
        SDL_FreeWAV(wav);
    }
}

TEST_F(SoundEvents, MenuTurnsAndChoices) {
    ASSERT_EQ(load_alphabet((std::string(VOLLEY_SOURCE_DIR) + "/data/").c_str()), 0);
    static const char* const items[] = {"one", "two"};
    struct Case {
        SDLKey key;
        int sounds;
    };
    for (const Case c : {Case{SDLK_DOWN, 1}, Case{SDLK_UP, 1}, Case{SDLK_z, 0}, Case{SDLK_a, 1}, Case{SDLK_q, 1}}) {
        Sprite* sprites = nullptr;
        const int nsprites = make_menu(items, 2, sprites);
        MenuRun run;
        menu_run_start(run, sprites, nsprites, 2);
        push_key(SDL_KEYDOWN, c.key);
        ASSERT_EQ(menu_run_frame(screen, run, nullptr), MENU_GOES_ON);
        EXPECT_EQ(started(), c.sounds) << "key " << c.key;
        ASSERT_EQ(menu_run_frame(screen, run, nullptr), MENU_GOES_ON);
        EXPECT_EQ(started(), 0) << "the next frame, after key " << c.key;
        free_menu(sprites, nsprites);
    }
    free_alphabet();
}

TEST_F(SoundEvents, MutedPlaysNothingAndStopsWhatPlays) {
    sound_result(true);
    sound_volley(2);
    EXPECT_EQ(Mix_Playing(-1), 4);
    EXPECT_TRUE(sound_toggle_mute());
    EXPECT_TRUE(sound_muted());
    EXPECT_EQ(Mix_Playing(-1), 0) << "muting stopped them";
    sound_lock(1, 5);
    sound_missed();
    sound_menu_select();
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_FALSE(sound_toggle_mute());
    sound_lock(1, 5);
    EXPECT_EQ(started(), 1);

    // The flag is kept while sound is closed, and holds when it opens again.
    sound_close();
    sound_set_muted(true);
    ASSERT_TRUE(sound_open(SOUNDS.c_str()));
    SDL_PauseAudio(1);
    EXPECT_TRUE(sound_muted());
    sound_lock(1, 5);
    EXPECT_EQ(started(), 0);
}

// Sound set up in a given way: whether it opens, what it says on standard
// error, and which sounds still play.
class SoundTrouble : public DisplayTest {
protected:
    void TearDown() override {
        sound_close();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        DisplayTest::TearDown();
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

TEST_F(SoundTrouble, NoDeviceOrNoDirectoryIsOneLineAndSilence) {
    struct Case {
        const char* what;
        const char* driver;
        std::string dir;
        std::string said;  // part of the line
    };
    const std::vector<Case> cases = {
        {"no such audio driver", "nosuchdriver", SOUNDS, "nosuchdriver"},
        {"no sound directory", "dummy", SOUNDS + "nothing/", "no sound directory " + SOUNDS + "nothing/"},
        {"a file for a directory", "dummy", SOUNDS + "lock.wav", "lock.wav is not a directory"},
    };
    for (const Case& c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        testing::internal::CaptureStderr();
        const bool opened = sound_open(c.dir.c_str());
        const std::vector<std::string> said = lines(testing::internal::GetCapturedStderr());
        EXPECT_FALSE(opened) << c.what;
        ASSERT_EQ(said.size(), 1u) << c.what;
        EXPECT_EQ(said[0].rfind("Sound off: ", 0), 0u) << c.what << ": " << said[0];
        EXPECT_NE(said[0].find(c.said), std::string::npos) << c.what << ": " << said[0];
        // Every call is harmless and silent.
        sound_lock(1, 4);
        sound_volley(9);
        sound_missed();
        sound_menu_turn();
        sound_menu_select();
        sound_result(false);
        EXPECT_TRUE(sound_toggle_mute()) << "the flag works without a device";
        EXPECT_FALSE(sound_toggle_mute());
    }
}

// A named pipe or a directory in a sound's place is a file that does not
// open: the start is not held up waiting for a writer.
TEST_F(SoundTrouble, WhatIsNotAFileIsASoundThatDoesNotOpen) {
    TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(SOUNDS))
        std::filesystem::copy_file(entry.path(), dir.path / entry.path().filename());
    std::filesystem::remove(dir.path / "lock.wav");
    ASSERT_EQ(mkfifo((dir.path / "lock.wav").c_str(), 0600), 0);
    std::filesystem::remove(dir.path / "won.wav");
    std::filesystem::create_directory(dir.path / "won.wav");

    alarm(20);  // a load that waits on the pipe fails the suite instead of hanging it
    testing::internal::CaptureStderr();
    ASSERT_TRUE(sound_open(dir.prefix().c_str()));
    const std::vector<std::string> said = lines(testing::internal::GetCapturedStderr());
    alarm(0);
    SDL_PauseAudio(1);
    EXPECT_EQ(said, (std::vector<std::string>{"Failed to open sound file: " + dir.prefix() + "lock.wav",
                                              "Failed to open sound file: " + dir.prefix() + "won.wav"}));
}

TEST_F(SoundTrouble, MissingAndBrokenFilesSilenceOnlyThemselves) {
    TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(SOUNDS))
        std::filesystem::copy_file(entry.path(), dir.path / entry.path().filename());
    std::filesystem::remove(dir.path / "lock.wav");
    std::ofstream(dir.path / "volley.wav", std::ios::trunc) << "RIFF\x10\0\0\0WAVEjunk";
    {  // a WAV cut short in its data
        std::ifstream in(SOUNDS + "missed.wav", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(dir.path / "missed.wav", std::ios::binary | std::ios::trunc) << bytes.substr(0, 30);
    }

    testing::internal::CaptureStderr();
    ASSERT_TRUE(sound_open(dir.prefix().c_str()));
    const std::vector<std::string> said = lines(testing::internal::GetCapturedStderr());
    SDL_PauseAudio(1);
    ASSERT_EQ(said.size(), 3u) << testing::PrintToString(said);
    EXPECT_EQ(said[0], "Failed to open sound file: " + dir.prefix() + "lock.wav");
    EXPECT_EQ(said[1].rfind("Failed to read sound file " + dir.prefix() + "volley.wav: ", 0), 0u) << said[1];
    EXPECT_EQ(said[2].rfind("Failed to read sound file " + dir.prefix() + "missed.wav: ", 0), 0u) << said[2];

    sound_lock(1, 4);
    sound_lock(4, 4);
    sound_missed();
    EXPECT_EQ(Mix_Playing(-1), 0) << "their sounds are silent";
    sound_volley(3);
    EXPECT_EQ(Mix_Playing(-1), 3) << "the explosions still play without the burst";
    Mix_HaltChannel(-1);
    sound_menu_turn();
    sound_result(true);
    EXPECT_EQ(Mix_Playing(-1), 2);
}

// ---------------------------------------------------------------------------
// The mixed stream.

// A stretch of the first channel holding sound, in sample frames.
struct Burst {
    size_t start, end;
};

// Sound is any sample above the threshold; a burst ends after `gap` seconds
// without one.
std::vector<Burst> find_bursts(const std::vector<Sint16>& s, int rate, int threshold, double gap) {
    std::vector<Burst> out;
    const size_t quiet = static_cast<size_t>(gap * rate);
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) <= threshold) continue;
        if (!out.empty() && i - out.back().end <= quiet)
            out.back().end = i;
        else
            out.push_back(Burst{i, i});
    }
    return out;
}

// Frequency in Hz from the zero crossings of the burst's first half, where
// the tone is strongest.
double pitch(const std::vector<Sint16>& s, int rate, const Burst& b) {
    const size_t end = b.start + (b.end - b.start) / 2;
    size_t first = 0, last = 0;
    int crossings = 0;
    int sign = 0;
    for (size_t i = b.start; i < end; ++i) {
        const int now = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
        if (now == 0) continue;
        if (sign != 0 && now != sign) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
        sign = now;
    }
    if (crossings < 3) return 0;
    return (crossings - 1) / 2.0 / (static_cast<double>(last - first) / rate);
}

double energy(const std::vector<Sint16>& s, const Burst& b) {
    double e = 0;
    for (size_t i = b.start; i <= b.end; ++i) e += static_cast<double>(s[i]) * s[i];
    return e;
}

int peak(const std::vector<Sint16>& s, const Burst& b) {
    int p = 0;
    for (size_t i = b.start; i <= b.end; ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
    return p;
}

// The channels of a recorded stream. SDL's audio may play a mono mix in
// stereo (sdl12-compat opens its own device with two channels), and then
// every sample of the mix comes twice, left and right alike.
int stream_channels(const std::vector<char>& bytes) {
    const size_t n = bytes.size() / sizeof(Sint16);
    if (n % 2 != 0) return 1;
    size_t loud = 0;
    for (size_t i = 0; i + 1 < n; i += 2) {
        Sint16 left, right;
        std::memcpy(&left, bytes.data() + i * sizeof(Sint16), sizeof left);
        std::memcpy(&right, bytes.data() + (i + 1) * sizeof(Sint16), sizeof right);
        if (left != right) return 1;
        if (left > 64 || left < -64) ++loud;
    }
    return loud > 0 ? 2 : 1;
}

class SoundStream : public DisplayTest {
protected:
    void TearDown() override {
        sound_close();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        DisplayTest::TearDown();
    }
};

// A level played at its real pace while the disk driver records: silence
// at first, six locks one by one (rising), a volley of six, a single lock
// and a volley of one, then a target that gets away. The events are half a
// second or more apart, so each is one burst in the stream, told apart by
// the silence between them. The driver writes at its own pace, a few
// percent slow and slower on a loaded machine, so each event is placed in
// the stream by how much of it had been written when the event happened.
TEST_F(SoundStream, LevelPlayedWithLocksVolleysAndAMiss) {
    TempDir dir;
    const std::string file = (dir.path / "stream.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ASSERT_TRUE(sound_open(SOUNDS.c_str()));
    int rate = 0, mixer_channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &mixer_channels), 0);
    ASSERT_EQ(format, AUDIO_S16SYS) << "the stream is read as 16-bit samples";
    ASSERT_GE(mixer_channels, 1);

    constexpr int LIMIT = 6;
    Level level = cube_level(LIMIT + 2, 450, LIMIT);
    for (int i = 0; i < LIMIT; ++i) add_change(level, 30 * (i + 1), i, 1, 1, 100 + 20 * i);
    add_change(level, 250, LIMIT, 1, 1, 100);
    const int runaway = LIMIT + 1;
    add_change(level, 390, runaway, 1, 1, 70, -4, 60);
    LevelRun run{};
    ASSERT_TRUE(level_run_start(run, level));
    FPSmanager pace;
    SDL_initFramerate(&pace);
    SDL_setFramerate(&pace, 60);

    // The events as they happen in the game, with the length of the stream
    // written by then, in bytes until the stream's channels are known.
    // The event happens inside the frame, so the stream's length is read on
    // both sides of it: on a loaded machine the driver may write a good part
    // of the sound before the frame returns.
    struct Event {
        std::string what;
        size_t written;
        size_t before;  // written when the frame began
    };
    std::vector<Event> events;
    const auto written = [&] {
        std::error_code ignored;
        return static_cast<size_t>(std::filesystem::file_size(file, ignored));
    };
    bool more = true;
    while (more) {
        const uint32_t frame = run.frame;
        if (frame == 10 || frame == 300) push_key(SDL_KEYDOWN, SDLK_a);
        if (frame == 220 || frame == 330) push_key(SDL_KEYUP, SDLK_a);
        const int locks = run.locks;
        const int total = run.total;
        const int away = level.sprites[runaway].visible;
        const size_t before = written();
        more = level_run_frame(screen, run, &pace);
        const size_t now = written();
        if (run.locks > locks) events.push_back({"lock " + std::to_string(run.locks), now, before});
        if (run.total > total) events.push_back({"volley " + std::to_string(run.total - total), now, before});
        if (away == 1 && level.sprites[runaway].visible == 0) events.push_back({"missed", now, before});
    }
    SDL_Delay(800);  // the last sound plays out
    sound_close();
    free_level(level);
    const std::vector<std::string> expected = {"lock 1", "lock 2",    "lock 3", "lock 4",   "lock 5",
                                               "lock 6", "volley 36", "lock 1", "volley 1", "missed"};
    std::vector<std::string> happened;
    for (const Event& e : events) happened.push_back(e.what);
    ASSERT_EQ(happened, expected) << "the level played as scripted";

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int channels = stream_channels(bytes);
    ASSERT_TRUE(channels == mixer_channels || channels == 2) << "the mixer's own channels, or SDL's stereo of them";
    for (Event& e : events) {
        e.written /= sizeof(Sint16) * channels;
        e.before /= sizeof(Sint16) * channels;
    }
    const size_t frames = bytes.size() / (sizeof(Sint16) * channels);
    ASSERT_GT(frames, 0u) << "a stream was recorded";
    std::vector<Sint16> s(frames);
    for (size_t i = 0; i < frames; ++i)
        std::memcpy(&s[i], bytes.data() + i * channels * sizeof(Sint16), sizeof(Sint16));

    const std::vector<Burst> bursts = find_bursts(s, rate, 64, 0.1);
    std::ostringstream seen;
    for (const Burst& b : bursts) seen << double(b.start) / rate << "-" << double(b.end) / rate << " s, ";
    ASSERT_EQ(bursts.size(), expected.size()) << "one burst per event, silence between: " << seen.str();

    EXPECT_GT(double(events[0].written) / rate, 0.2) << "a stretch of the stream before the first event, silent";
    // Each sound starts right after its event: in the stream the driver
    // wrote during its frame or next (give or take its file buffer of a few
    // milliseconds).
    for (size_t k = 0; k < bursts.size(); ++k) {
        const double after_start = (double(bursts[k].start) - double(events[k].before)) / rate;
        const double after = (double(bursts[k].start) - double(events[k].written)) / rate;
        EXPECT_GT(after_start, -0.05) << expected[k] << ": " << seen.str();
        EXPECT_LT(after, 0.15) << expected[k] << ": " << seen.str();
    }
    // The lock tone lasts as long in the stream as in its file: the stream's
    // format was read right.
    SDL_AudioSpec spec;
    Uint8* wav = nullptr;
    Uint32 length = 0;
    ASSERT_NE(SDL_LoadWAV((SOUNDS + "lock.wav").c_str(), &spec, &wav, &length), nullptr);
    const double lock_seconds = static_cast<double>(length) / (spec.freq * spec.channels * 2);
    SDL_FreeWAV(wav);
    EXPECT_NEAR(double(bursts[0].end - bursts[0].start) / rate, lock_seconds, 0.3 * lock_seconds);

    // Rising from one lock to the next; the lock after a volley starts low again.
    std::vector<double> tones;
    for (int k = 0; k < LIMIT; ++k) tones.push_back(pitch(s, rate, bursts[k]));
    for (int k = 1; k < LIMIT; ++k)
        EXPECT_GT(tones[k], tones[k - 1] * 1.03) << "lock " << k + 1 << ": " << testing::PrintToString(tones);
    EXPECT_GT(tones[0], 200) << testing::PrintToString(tones);
    EXPECT_NEAR(pitch(s, rate, bursts[7]), tones[0], tones[0] * 0.02);
    // Heavier for six than for one, and never clipped.
    EXPECT_GT(energy(s, bursts[6]), 2 * energy(s, bursts[8]));
    EXPECT_LT(peak(s, bursts[6]), 32000);
    // The miss is low.
    const double missed = pitch(s, rate, bursts[9]);
    EXPECT_GT(missed, 50);
    EXPECT_LT(missed, tones[0] / 2);
}

}  // namespace
