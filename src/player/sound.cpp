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
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "desktop/data_file.h"
#include "music.h"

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

// Lock tones: a scale over one octave, spread over the lock limit.
constexpr int LOCK_STEPS = 8;
// Volley bursts for 1, 2, ... and VOLLEY_STEPS or more targets: each lower
// and louder than the one before.
constexpr int VOLLEY_STEPS = 6;
constexpr double VOLLEY_LOWEST = 0.75;  // pitch ratio of the heaviest
constexpr int VOLLEY_QUIETEST = MIX_MAX_VOLUME / 2;
// Explosions heard at once at most. Each voice has its own pitch, so that
// copies starting together do not add up in phase.
constexpr int EXPLOSION_VOICES = 4;
constexpr double EXPLOSION_RATIOS[EXPLOSION_VOICES] = {1.0, 0.84, 1.19, 0.71};

// A chunk made here from a loaded one, with the samples it plays. The
// samples of the sounds kept on the beat are preceded by pad frames of
// silence: a sound starts on the grid by starting that much earlier in them.
struct Pitched {
    Mix_Chunk* chunk = nullptr;
    Sint16* samples = nullptr;  // in the pool
    size_t capacity = 0;        // samples
    size_t pad = 0;             // frames of silence before the sound
    size_t frames = 0;          // of the sound
};

struct Sound {
    bool open = false;
    bool muted = false;
    int volume = 10;   // of 10
    int channels = 0;  // of the device
    int frequency = 0;
    bool sixteen_bit = false;
    Mix_Chunk* effects[EFFECTS] = {};
    Pitched lock[LOCK_STEPS];
    Pitched volley[VOLLEY_STEPS];
    Pitched explosion[EXPLOSION_VOICES];
    // The chunk each channel plays a sound on the beat from: the pitched
    // samples from where the grid puts them.
    Mix_Chunk on_beat[MIXER_CHANNELS] = {};
    // Every pitched sound's samples, in one block: mostly the silence before
    // them, which a fresh block from the system already is (nothing is
    // written there, and its pages are not even touched).
    Sint16* pool = nullptr;
    size_t pool_size = 0, pool_used = 0;  // samples
    int key = 0;                          // of the lock tones, semitones above C
    bool minor = false;
};
Sound sound;

// The lock tones' scales over one octave, from the key's root.
constexpr int MAJOR[LOCK_STEPS] = {0, 2, 4, 5, 7, 9, 11, 12};
constexpr int MINOR[LOCK_STEPS] = {0, 2, 3, 5, 7, 8, 10, 12};
// The lock file's tone is a C: a key's root is taken within half an octave
// of it, so that no key moves the tones far from what the file sounds.
int root_offset(int key) { return key > 6 ? key - 12 : key; }
constexpr int LOWEST_OFFSET = -5;

void play(Mix_Chunk* chunk, int volume = MIX_MAX_VOLUME) {
    if (!sound.open || sound.muted || chunk == nullptr) return;
    // Only this thread starts sounds, so a channel found idle stays idle
    // until it is started; when all are busy the sound is dropped.
    const int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return;
    Mix_Volume(channel, volume * sound.volume / 10);
    Mix_PlayChannel(channel, chunk, 0);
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

size_t pitched_frames(size_t frames_in, double ratio) {
    return static_cast<size_t>(((frames_in - 1) << 16) / static_cast<uint64_t>(std::lround(ratio * 65536.0))) + 1;
}

// The effect played ratio times as fast: higher by the ratio and as much
// shorter. Left empty when the effect is missing or the device's samples
// are not 16-bit mono or stereo (the plain effect plays instead).
// pad frames of silence go first; capacity_ratio, the lowest ratio the
// samples will be made for again, sizes them once for all.
void make_pitched(Pitched& out, Effect effect, double ratio, size_t pad = 0, double capacity_ratio = 0) {
    const Mix_Chunk* base = sound.effects[effect];
    if (base == nullptr || !sound.sixteen_bit || sound.channels < 1 || sound.channels > 2) return;
    const size_t channels = static_cast<size_t>(sound.channels);
    const size_t frames_in = base->alen / (sizeof(Sint16) * channels);
    if (frames_in < 2) return;
    const uint64_t step = static_cast<uint64_t>(std::lround(ratio * 65536.0));
    const size_t frames_out = pitched_frames(frames_in, ratio);
    if (out.samples == nullptr) {
        const size_t need =
            (pad + std::max(frames_out, capacity_ratio > 0 ? pitched_frames(frames_in, capacity_ratio) : 0)) * channels;
        if (sound.pool == nullptr || sound.pool_used + need > sound.pool_size) return;
        out.samples = sound.pool + sound.pool_used;
        out.capacity = need;
        sound.pool_used += need;
    }
    if ((pad + frames_out) * channels > out.capacity) return;
    out.pad = pad;
    out.frames = frames_out;
    Sint16* const into = out.samples + pad * channels;
    if (channels == 1)
        interpolate<1>(base->abuf, frames_in, into, frames_out, step);
    else
        interpolate<2>(base->abuf, frames_in, into, frames_out, step);
#ifdef __EMSCRIPTEN__
    // The browser's mixer copied the samples when the chunk was made.
    if (out.chunk != nullptr) Mix_FreeChunk(out.chunk);
    out.chunk = nullptr;
#endif
    if (out.chunk == nullptr)
        out.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(into), static_cast<Uint32>(frames_out * channels * 2));
    else
        out.chunk->alen = static_cast<Uint32>(frames_out * channels * sizeof(Sint16));
    if (out.chunk == nullptr) out.samples = nullptr;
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

// The lock tones of the key's scale.
void make_lock_tones(int key, bool minor) {
    sound.key = key;
    sound.minor = minor;
    const int* scale = minor ? MINOR : MAJOR;
    const size_t pad = static_cast<size_t>(music_grid_longest(16, sound.frequency));
    for (int i = 0; i < LOCK_STEPS; ++i)
        make_pitched(sound.lock[i], LOCK, std::exp2((root_offset(key) + scale[i]) / 12.0), pad,
                     std::exp2(LOWEST_OFFSET / 12.0));
}

// The track's key, when it changed: before the level's frames, with the
// audio locked, since a tone of the old key may still be playing.
void follow_key() {
    int key = 0;
    bool minor = false;
    music_key(key, minor);
    if (key == sound.key && minor == sound.minor) return;
    SDL_LockAudio();
    make_lock_tones(key, minor);
    SDL_UnlockAudio();
}

#ifdef __EMSCRIPTEN__
extern "C" void volley_web_start_on_beat(int32_t frames);  // web/sound_mixer.cpp
#endif

// Starts the pitched sound on the next line of the beat grid (division 16:
// sixteenths, 8: eighths), or on the line just passed when it is due only
// a moment after it. What reaches the device is the same chunk from
// another place in its samples: nothing is copied or allocated.
void play_on_beat(const Pitched& pitched, Effect fallback, int division, int volume = MIX_MAX_VOLUME) {
#ifdef __EMSCRIPTEN__
    // The browser's mixer plays its own copy of a chunk, from its start:
    // its start is put at the grid's line in Web Audio's time instead.
    volley_web_start_on_beat(std::max(music_grid_offset(division), 0));
    play(pitched.chunk != nullptr ? pitched.chunk : sound.effects[fallback], volume);
    return;
#endif
    if (pitched.chunk == nullptr) {
        play(sound.effects[fallback], volume);
        return;
    }
    if (!sound.open || sound.muted) return;
    const int channel = Mix_GroupAvailable(-1);
    if (channel < 0 || channel >= MIXER_CHANNELS) return;
    const size_t bytes = sizeof(Sint16) * static_cast<size_t>(sound.channels);
    SDL_LockAudio();
    const int32_t offset = music_grid_offset(division);
    size_t from = pitched.pad, frames = pitched.frames;
    if (offset >= 0) {
        const size_t wait = std::min(static_cast<size_t>(offset), pitched.pad);
        from -= wait;
        frames += wait;
    } else {
        const size_t skip = std::min(static_cast<size_t>(-offset), frames - 1);
        from += skip;
        frames -= skip;
    }
    Mix_Chunk& chunk = sound.on_beat[channel];
    chunk.allocated = 0;
    chunk.abuf = reinterpret_cast<Uint8*>(pitched.samples) + from * bytes;
    chunk.alen = static_cast<Uint32>(frames * bytes);
    chunk.volume = MIX_MAX_VOLUME;
    Mix_Volume(channel, volume * sound.volume / 10);
    Mix_PlayChannel(channel, &chunk, 0);
    SDL_UnlockAudio();
}

void free_pitched(Pitched& p) {
    // A chunk of our own samples: the library frees only its record.
    if (p.chunk != nullptr) Mix_FreeChunk(p.chunk);
    p.chunk = nullptr;
    p.samples = nullptr;
    p.capacity = 0;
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
    Uint16 format = 0;
    Mix_QuerySpec(&sound.frequency, &format, &sound.channels);
    sound.sixteen_bit = format == AUDIO_S16SYS;
    await_first_mixes();
    // The music's directory is beside the sounds'.
    music_open((std::string(sounds_dir) + "../music/").c_str(), sound.frequency, sound.channels, follow_key);

    const std::string dir = sounds_dir;
    for (int e = 0; e < EFFECTS; ++e) sound.effects[e] = load_effect(dir, FILE_NAMES[e]);
    const size_t pad = static_cast<size_t>(music_grid_longest(8, sound.frequency));
    // The pool holds the copies below: the lock tones at the lowest key's
    // lengths, the volleys and explosions at their lowest ratio (the
    // longest), each with its pad.
    const auto frames_of = [](Effect e) {
        const Mix_Chunk* c = sound.effects[e];
        return c == nullptr || sound.channels < 1 ? size_t{0} : c->alen / (sizeof(Sint16) * sound.channels);
    };
    const auto room = [](size_t frames, double ratio, size_t before) {
        return frames < 2 ? size_t{0} : before + pitched_frames(frames, ratio);
    };
    const size_t lock_pad = static_cast<size_t>(music_grid_longest(16, sound.frequency));
    const size_t frames = LOCK_STEPS * room(frames_of(LOCK), std::exp2(LOWEST_OFFSET / 12.0), lock_pad) +
                          VOLLEY_STEPS * room(frames_of(VOLLEY), VOLLEY_LOWEST, pad) +
                          EXPLOSION_VOICES * room(frames_of(EXPLOSION), EXPLOSION_RATIOS[3], pad);
    sound.pool_size = frames * static_cast<size_t>(std::max(sound.channels, 1));
    sound.pool = static_cast<Sint16*>(std::calloc(std::max<size_t>(sound.pool_size, 1), sizeof(Sint16)));
    sound.pool_used = 0;
    make_lock_tones(0, false);
    for (int i = 0; i < VOLLEY_STEPS; ++i)
        make_pitched(sound.volley[i], VOLLEY, 1.0 - (1.0 - VOLLEY_LOWEST) * i / (VOLLEY_STEPS - 1), pad);
    for (int i = 0; i < EXPLOSION_VOICES; ++i) make_pitched(sound.explosion[i], EXPLOSION, EXPLOSION_RATIOS[i], pad);
    return true;
}

void sound_close() {
    if (!sound.open) return;
    Mix_HaltChannel(-1);
    music_close();
    for (Pitched& p : sound.lock) free_pitched(p);
    for (Pitched& p : sound.volley) free_pitched(p);
    for (Pitched& p : sound.explosion) free_pitched(p);
    std::free(sound.pool);
    sound.pool = nullptr;
    sound.pool_size = sound.pool_used = 0;
    for (Mix_Chunk*& chunk : sound.effects) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sound.open = false;
    sound.key = 0;
    sound.minor = false;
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
    music_locks(count, limit);
    play_on_beat(sound.lock[step], LOCK, 16);
}

void sound_volley(int fired) {
    if (fired < 1) return;
    music_fired();
    const int weight = std::min(fired, VOLLEY_STEPS) - 1;
    play_on_beat(sound.volley[weight], VOLLEY, 8,
                 VOLLEY_QUIETEST + (MIX_MAX_VOLUME - VOLLEY_QUIETEST) * weight / (VOLLEY_STEPS - 1));
    for (int i = 0; i < std::min(fired, EXPLOSION_VOICES); ++i) play_on_beat(sound.explosion[i], EXPLOSION, 8);
}

void sound_missed() {
    music_missed();
    play(sound.effects[MISSED]);
}

void sound_menu_turn() { play(sound.effects[MENU_TURN]); }

void sound_menu_select() { play(sound.effects[MENU_SELECT]); }

void sound_result(bool won) {
    music_result(won);
    play(sound.effects[won ? WON : FAILED]);
}

void sound_set_muted(bool muted) {
    sound.muted = muted;
    music_set_muted(muted);
    if (muted && sound.open) Mix_HaltChannel(-1);
}

bool sound_muted() { return sound.muted; }

bool sound_toggle_mute() {
    sound_set_muted(!sound.muted);
    return sound.muted;
}

void sound_set_volume(int volume) { sound.volume = std::clamp(volume, 0, 10); }

int sound_volume() { return sound.volume; }
