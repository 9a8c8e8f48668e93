// SPDX-License-Identifier: MIT
// Sound effects through SDL_mixer. Everything that costs is done at open:
// the files are read in the device's format, and the pitched copies (lock
// steps, volley weights, explosion voices) are made then. Playing
// picks a free mixer channel, sets its volume and starts the chunk; the
// mixing itself happens on SDL's audio thread, which reads only the
// chunks, never the game's state.
#include "sound.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "desktop/data_file.h"

namespace {

// The files' own format (tools/gen_sounds.py writes 44,100 Hz mono): loading
// converts nothing, which on a slow ARM was most of the start-up, and the
// mixer mixes half the samples of stereo. SDL's own stereo output at this
// rate only copies each sample to both sides; at another rate it would
// resample on its audio thread for as long as the device is open.
constexpr int FREQUENCY = 44100;
constexpr int OUTPUT_CHANNELS = 1;
constexpr int BUFFER_FRAMES = 1024;  // about 23 ms of latency
constexpr int MIXER_CHANNELS = 16;

enum Effect { LOCK, VOLLEY, EXPLOSION, MISSED, MENU_TURN, MENU_SELECT, WON, FAILED, EFFECTS };
const char* const FILE_NAMES[EFFECTS] = {"lock",      "volley",      "explosion", "missed",
                                         "menu_turn", "menu_select", "won",       "failed"};

// Lock tones: a major scale over one octave, spread over the lock limit.
constexpr int LOCK_STEPS = 8;
constexpr int LOCK_SEMITONES[LOCK_STEPS] = {0, 2, 4, 5, 7, 9, 11, 12};
// Volley bursts for 1, 2, ... and VOLLEY_STEPS or more targets: each lower
// and louder than the one before.
constexpr int VOLLEY_STEPS = 6;
constexpr double VOLLEY_LOWEST = 0.75;  // pitch ratio of the heaviest
constexpr int VOLLEY_QUIETEST = MIX_MAX_VOLUME / 2;
// Explosions heard at once at most. Each voice has its own pitch, so that
// copies starting together do not add up in phase.
constexpr int EXPLOSION_VOICES = 4;
constexpr double EXPLOSION_RATIOS[EXPLOSION_VOICES] = {1.0, 0.84, 1.19, 0.71};

// A chunk made here from a loaded one, with the samples it plays.
struct Pitched {
    Mix_Chunk* chunk = nullptr;
    std::vector<Sint16> samples;
};

struct Sound {
    bool open = false;
    bool muted = false;
    int volume = 10;   // of 10
    int channels = 0;  // of the device
    bool sixteen_bit = false;
    Mix_Chunk* effects[EFFECTS] = {};
    Pitched lock[LOCK_STEPS];
    Pitched volley[VOLLEY_STEPS];
    Pitched explosion[EXPLOSION_VOICES];
};
Sound sound;

void play(Mix_Chunk* chunk, int volume = MIX_MAX_VOLUME) {
    if (!sound.open || sound.muted || chunk == nullptr) return;
    // Only this thread starts sounds, so a channel found idle stays idle
    // until it is started; when all are busy the sound is dropped.
    const int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return;
    Mix_Volume(channel, volume * sound.volume / 10);
    Mix_PlayChannel(channel, chunk, 0);
}

Mix_Chunk* chosen(const Pitched& pitched, Effect fallback) {
    return pitched.chunk != nullptr ? pitched.chunk : sound.effects[fallback];
}

Sint16 sample_at(const Uint8* bytes, size_t index) {
    Sint16 v;
    std::memcpy(&v, bytes + index * sizeof v, sizeof v);
    return v;
}

// Linear interpolation between the decoded samples (positions in 16.16
// fixed point), the channels known when compiled: made at every start, it
// is kept to a few instructions a sample.
template <size_t CHANNELS>
void interpolate(const Uint8* in, size_t frames_in, Sint16* out, size_t frames_out, uint64_t step) {
    uint64_t at = 0;
    for (size_t i = 0; i < frames_out; ++i, at += step) {
        const size_t k0 = std::min(static_cast<size_t>(at >> 16), frames_in - 1);
        const size_t k1 = k0 + 1 < frames_in ? k0 + 1 : k0;
        const int32_t f = static_cast<int32_t>(at & 0xffff);
        for (size_t c = 0; c < CHANNELS; ++c) {
            const int32_t a = sample_at(in, k0 * CHANNELS + c);
            const int32_t b = sample_at(in, k1 * CHANNELS + c);
            out[i * CHANNELS + c] = static_cast<Sint16>(a + (((b - a) * f) >> 16));
        }
    }
}

// The effect played ratio times as fast: higher by the ratio and as much
// shorter. Left empty when the effect is missing or the device's samples
// are not 16-bit mono or stereo (the plain effect plays instead).
void make_pitched(Pitched& out, Effect effect, double ratio) {
    const Mix_Chunk* base = sound.effects[effect];
    if (base == nullptr || !sound.sixteen_bit || sound.channels < 1 || sound.channels > 2) return;
    const size_t channels = static_cast<size_t>(sound.channels);
    const size_t frames_in = base->alen / (sizeof(Sint16) * channels);
    if (frames_in < 2) return;
    const uint64_t step = static_cast<uint64_t>(std::lround(ratio * 65536.0));
    const size_t frames_out = static_cast<size_t>(((frames_in - 1) << 16) / step) + 1;
    out.samples.resize(frames_out * channels);
    if (channels == 1)
        interpolate<1>(base->abuf, frames_in, out.samples.data(), frames_out, step);
    else
        interpolate<2>(base->abuf, frames_in, out.samples.data(), frames_out, step);
    out.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out.samples.data()),
                                  static_cast<Uint32>(out.samples.size() * sizeof(Sint16)));
    if (out.chunk == nullptr) out.samples.clear();
}

std::atomic<int> mixes{0};
void count_mix(void*, Uint8*, int) { mixes.fetch_add(1); }

// SDL may convert the mix for its own device on the audio thread (from mono
// to stereo), and sets that up, with an allocation, on the thread's first
// run: waited for here, at most a fifth of a second, so that it falls in no
// frame.
void await_first_mixes() {
    mixes.store(0);
    Mix_SetPostMix(count_mix, nullptr);
    for (int waited = 0; mixes.load() < 2 && waited < 200; ++waited) SDL_Delay(1);
    Mix_SetPostMix(nullptr, nullptr);
}

void free_pitched(Pitched& p) {
    // A chunk of our own samples: the library frees only its record.
    if (p.chunk != nullptr) Mix_FreeChunk(p.chunk);
    p.chunk = nullptr;
    p.samples = std::vector<Sint16>();
}

Mix_Chunk* load_effect(const std::string& dir, const char* name) {
    const std::string path = dir + name + ".wav";
    // A pipe in a sound's place would block the start; a directory is no sound.
    const int probe = open_data_file_descriptor(path.c_str());
    if (probe >= 0) close(probe);
    SDL_RWops* file = probe >= 0 ? SDL_RWFromFile(path.c_str(), "rb") : nullptr;
    if (file == nullptr) {
        std::fprintf(stderr, "Failed to open sound file: %s\n", path.c_str());
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 1);
    if (chunk == nullptr) std::fprintf(stderr, "Failed to read sound file %s: %s\n", path.c_str(), Mix_GetError());
    return chunk;
}

}  // namespace

bool sound_open(const char* sounds_dir) {
    sound_close();
    struct stat st {};
    if (stat(sounds_dir, &st) != 0) {
        std::fprintf(stderr, "Sound off: no sound directory %s (%s)\n", sounds_dir, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "Sound off: %s is not a directory\n", sounds_dir);
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "Sound off: %s\n", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(FREQUENCY, AUDIO_S16SYS, OUTPUT_CHANNELS, BUFFER_FRAMES) < 0) {
        std::fprintf(stderr, "Sound off: %s\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    sound.open = true;
    Mix_AllocateChannels(MIXER_CHANNELS);
    int frequency = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &sound.channels);
    sound.sixteen_bit = format == AUDIO_S16SYS;
    await_first_mixes();

    const std::string dir = sounds_dir;
    for (int e = 0; e < EFFECTS; ++e) sound.effects[e] = load_effect(dir, FILE_NAMES[e]);
    for (int i = 0; i < LOCK_STEPS; ++i) make_pitched(sound.lock[i], LOCK, std::exp2(LOCK_SEMITONES[i] / 12.0));
    for (int i = 0; i < VOLLEY_STEPS; ++i)
        make_pitched(sound.volley[i], VOLLEY, 1.0 - (1.0 - VOLLEY_LOWEST) * i / (VOLLEY_STEPS - 1));
    for (int i = 0; i < EXPLOSION_VOICES; ++i) make_pitched(sound.explosion[i], EXPLOSION, EXPLOSION_RATIOS[i]);
    return true;
}

void sound_close() {
    if (!sound.open) return;
    Mix_HaltChannel(-1);
    for (Pitched& p : sound.lock) free_pitched(p);
    for (Pitched& p : sound.volley) free_pitched(p);
    for (Pitched& p : sound.explosion) free_pitched(p);
    for (Mix_Chunk*& chunk : sound.effects) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sound.open = false;
}

void sound_lock(int count, int limit) {
    int step = 0;
    if (limit > 1) {
        // Rounded to the nearest step: the first lock on the lowest, the
        // limit on the highest; beyond LOCK_STEPS locks, steps repeat.
        // In 64 bits: a level may allow any int32 number of locks.
        const int64_t c = std::clamp(count, 1, limit) - 1;
        const int64_t span = static_cast<int64_t>(limit) - 1;
        step = static_cast<int>((2 * c * (LOCK_STEPS - 1) + span) / (2 * span));
    }
    play(chosen(sound.lock[step], LOCK));
}

void sound_volley(int fired) {
    if (fired < 1) return;
    const int weight = std::min(fired, VOLLEY_STEPS) - 1;
    play(chosen(sound.volley[weight], VOLLEY),
         VOLLEY_QUIETEST + (MIX_MAX_VOLUME - VOLLEY_QUIETEST) * weight / (VOLLEY_STEPS - 1));
    for (int i = 0; i < std::min(fired, EXPLOSION_VOICES); ++i) play(chosen(sound.explosion[i], EXPLOSION));
}

void sound_missed() { play(sound.effects[MISSED]); }

void sound_menu_turn() { play(sound.effects[MENU_TURN]); }

void sound_menu_select() { play(sound.effects[MENU_SELECT]); }

void sound_result(bool won) { play(sound.effects[won ? WON : FAILED]); }

void sound_set_muted(bool muted) {
    sound.muted = muted;
    if (muted && sound.open) Mix_HaltChannel(-1);
}

bool sound_muted() { return sound.muted; }

bool sound_toggle_mute() {
    sound_set_muted(!sound.muted);
    return sound.muted;
}

void sound_set_volume(int volume) { sound.volume = std::clamp(volume, 0, 10); }

int sound_volume() { return sound.volume; }
