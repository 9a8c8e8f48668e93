// SPDX-License-Identifier: MIT
// The browser's side of SDL_mixer. Emscripten's mixer plays through Web
// Audio, but:
// - its chunks are handles, not records holding their samples, and the game
//   makes the pitched copies of an effect from the samples. Here a chunk is a
//   record again: the WAV file is read and converted to the mixer's format,
//   and the handle is kept beside the samples;
// - Mix_QuickLoad_RAW leaves its samples where Web Audio wants an AudioBuffer,
//   so such a chunk never plays; the buffer is made here;
// - Mix_QuerySpec only throws, Mix_GroupAvailable is missing;
// - the audio context must be resumed after the player's first gesture;
// - there is no music hook: the game's synthesiser is run by a pump of its
//   own here, which plays its buffers through the same context.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <emscripten.h>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

struct WebChunk {
    Mix_Chunk chunk;              // first: the game's pointer is this record's
    int handle;                   // Emscripten's
    std::vector<Sint16> samples;  // of a loaded file; a raw chunk's are the caller's
};

WebChunk* record(Mix_Chunk* chunk) { return reinterpret_cast<WebChunk*>(chunk); }

int mixer_frequency = 0;
int mixer_channels = 0;

void (*music_hook)(void*, Uint8*, int) = nullptr;
void* music_hook_arg = nullptr;
bool music_pumping = false;
constexpr int MUSIC_FRAMES = 1024;  // a buffer: 23 ms at 44,100 Hz
Sint16 music_buffer[MUSIC_FRAMES * 2];

// clang-format off
EM_JS(void, web_note_music, (int peak), { Module['musicPeak'] = Math.max(Module['musicPeak'] || 0, peak); });

// The music's own pump: every 20 ms it has the game's hook make buffers
// until 0.1 s ahead of what plays, and starts each where the last ends
// (musicPump.next: when the first frame not yet made will play). Not SDL's
// audio device: its timers hold the runtime, and the game could never end.
EM_JS(void, web_music_start, (int rate, int channels, int frames, Sint16* buffer), {
    var context = SDL.audioContext;
    if (!context) return;
    context.volleyMake = context.volleyMake || context.createBufferSource.bind(context);
    var pump = {next : 0, stopped : false};
    Module['musicPump'] = pump;
    var fill = function() {
        if (pump.stopped) return;
        if (context.state === 'running') {
            // After a stall (a hidden tab), start again a moment from now.
            if (pump.next < context.currentTime + 0.01) pump.next = context.currentTime + 0.03;
            while (pump.next < context.currentTime + 0.1) {
                Module['_volley_web_music_fill'](buffer, frames * channels * 2);
                var made = context.createBuffer(channels, frames, rate);
                var at = buffer >> 1;
                for (var c = 0; c < channels; c++) {
                    var out = made.getChannelData(c);
                    for (var i = 0; i < frames; i++) out[i] = HEAP16[at + i * channels + c] / 32768;
                }
                var node = context.volleyMake();
                node.buffer = made;
                node.connect(context.destination);
                node.start(pump.next);
                pump.next += frames / rate;
            }
        }
        setTimeout(fill, 20);
    };
    fill();
});

EM_JS(void, web_music_stop, (), {
    if (Module['musicPump']) Module['musicPump'].stopped = true;
});

EM_JS(int, web_mix_channels, (), { return SDL.channels ? SDL.channels.length : 0; });

// Sounds started so far are counted for a test (Module.soundsStarted).
EM_JS(void, web_start_audio_on_gesture, (), {
  Module['soundsStarted'] = 0;
  Module['audioState'] = function() { return SDL.audioContext ? SDL.audioContext.state : 'none'; };
  // A touch counts as the user's gesture only when it ends (touchend).
  var events = ['keydown', 'pointerdown', 'pointerup', 'touchstart', 'touchend'];
  var resume = function() {
    if (!SDL.audioContext || SDL.audioContext.state === 'running') return;
    SDL.audioContext.resume().then(function() {
      events.forEach(function(type) { window.removeEventListener(type, resume, true); });
    });
  };
  events.forEach(function(type) { window.addEventListener(type, resume, true); });
});

EM_JS(void, web_count_sound, (), { Module['soundsStarted']++; });

// The next sound Web Audio starts waits for a line of the beat grid: frames
// after the first frame the music has not yet made, which plays at
// musicPump.next. Every source node the mixer makes has its start moved
// so; Module.beatStarts keeps the last few [when, musicPump.next] for a
// test.
EM_JS(void, web_start_on_beat, (int frames, int rate), {
  var context = SDL.audioContext;
  var pump = Module['musicPump'];
  if (!context || !pump || pump.stopped || !pump.next || context.state !== 'running') return;
  if (!context.volleyBeat) {
    context.volleyBeat = {when: 0};
    context.volleyMake = context.volleyMake || context.createBufferSource.bind(context);
    var make = context.volleyMake;
    Module['beatStarts'] = [];
    context.createBufferSource = function() {
      var node = make();
      var when = context.volleyBeat.when;
      context.volleyBeat.when = 0;
      if (when > 0) {
        var start = node.start.bind(node);
        node.start = function(at, offset) { start(Math.max(when, context.currentTime), offset); };
      }
      return node;
    };
  }
  var when = pump.next + frames / rate;
  context.volleyBeat.when = when;
  // For the sound started next, now: not for one of a later frame when no
  // channel was free for this one.
  Promise.resolve().then(function() { context.volleyBeat.when = 0; });
  var starts = Module['beatStarts'];
  starts.push([when, pump.next]);
  if (starts.length > 64) starts.shift();
});

// The length in seconds and the loudest sample of each sound Web Audio can
// play, for a test.
EM_JS(void, web_offer_sound_lengths, (), {
  Module['soundBuffers'] = function() {
    return SDL.audios.filter(function(a) { return a && a.webAudio && a.webAudio.decodedBuffer instanceof AudioBuffer; })
        .map(function(a) {
          var buffer = a.webAudio.decodedBuffer;
          var peak = 0;
          buffer.getChannelData(0).forEach(function(v) { peak = Math.max(peak, Math.abs(v)); });
          return [buffer.duration, peak];
        });
  };
});

// The interleaved samples Mix_QuickLoad_RAW kept, as the AudioBuffer that
// Web Audio plays.
EM_JS(void, web_make_audio_buffer, (int handle, int channels, int frequency), {
  var resource = SDL.audios[handle];
  if (!resource || !resource.webAudio || !SDL.audioContext) return;
  var data = resource.webAudio.decodedBuffer;
  if (!(data instanceof Float32Array)) return;
  var frames = Math.max(1, Math.floor(data.length / channels));
  var buffer = SDL.audioContext.createBuffer(channels, frames, frequency);
  for (var c = 0; c < channels; c++) {
    var out = buffer.getChannelData(c);
    for (var i = 0; i < frames && i * channels + c < data.length; i++) out[i] = data[i * channels + c];
  }
  resource.webAudio.decodedBuffer = buffer;
});
// clang-format on

uint32_t le32(const Uint8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const Uint8* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A PCM WAV file of 16-bit samples, converted to the mixer's rate and
// channels (linear interpolation; a mono file on every channel). False when
// the file is not such a WAV.
bool read_wav(FILE* file, std::vector<Sint16>& out) {
    std::vector<Uint8> bytes;
    Uint8 block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    int channels = 0, rate = 0, bits = 0, format = 0;
    const Uint8* data = nullptr;
    size_t data_size = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const Uint8* chunk = bytes.data() + at;
        const size_t size = std::min<size_t>(le32(chunk + 4), bytes.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = static_cast<int>(le32(chunk + 12));
            bits = le16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            data_size = size;
        }
        at += 8 + size + (size & 1);
    }
    if (format != 1 || bits != 16 || channels < 1 || rate < 1 || data == nullptr || mixer_channels < 1) return false;
    const size_t frames_in = data_size / (2 * static_cast<size_t>(channels));
    if (frames_in == 0) return false;
    // In 64 bits: size_t has 32 here, and a long file times the rate overflows it.
    const size_t frames_out =
        std::max<size_t>(1, static_cast<size_t>(static_cast<uint64_t>(frames_in) * mixer_frequency / rate));
    out.assign(frames_out * mixer_channels, 0);
    auto sample = [&](size_t frame, int channel) {
        return static_cast<Sint16>(le16(data + 2 * (frame * channels + std::min(channel, channels - 1))));
    };
    for (size_t i = 0; i < frames_out; ++i) {
        const double at = static_cast<double>(i) * rate / mixer_frequency;
        const size_t k0 = std::min(static_cast<size_t>(at), frames_in - 1);
        const size_t k1 = std::min(k0 + 1, frames_in - 1);
        const double f = at - static_cast<double>(k0);
        for (int c = 0; c < mixer_channels; ++c)
            out[i * mixer_channels + c] = static_cast<Sint16>(sample(k0, c) + (sample(k1, c) - sample(k0, c)) * f);
    }
    return true;
}

}  // namespace

extern "C" {

int __real_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);
int __wrap_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
    const int result = __real_Mix_OpenAudio(frequency, format, channels, chunksize);
    if (result == 0) {
        mixer_frequency = frequency;
        mixer_channels = channels;
        web_start_audio_on_gesture();
        web_offer_sound_lengths();
    }
    return result;
}

int __wrap_Mix_QuerySpec(int* frequency, Uint16* format, int* channels) {
    if (frequency != nullptr) *frequency = mixer_frequency;
    if (format != nullptr) *format = AUDIO_S16SYS;
    if (channels != nullptr) *channels = mixer_channels;
    return mixer_channels > 0 ? 1 : 0;
}

// Emscripten's RWops from a file is only its name, with the number 0 for the
// first one: here it is the open file, read by Mix_LoadWAV_RW below, the
// only reader of such RWops in the game.
SDL_RWops* __wrap_SDL_RWFromFile(const char* name, const char* mode) {
    FILE* file = std::fopen(name, mode);
    if (file == nullptr) return nullptr;
    SDL_RWops* ops = new SDL_RWops{};
    ops->hidden.unknown.data1 = file;
    return ops;
}

Mix_Chunk* __real_Mix_QuickLoad_RAW(Uint8* mem, Uint32 len);
Mix_Chunk* __wrap_Mix_QuickLoad_RAW(Uint8* mem, Uint32 len) {
    if (mixer_channels < 1) return nullptr;
    const int handle = static_cast<int>(reinterpret_cast<intptr_t>(__real_Mix_QuickLoad_RAW(mem, len)));
    web_make_audio_buffer(handle, mixer_channels, mixer_frequency);
    WebChunk* chunk = new WebChunk{};
    chunk->chunk = Mix_Chunk{0, mem, len, MIX_MAX_VOLUME};
    chunk->handle = handle;
    return &chunk->chunk;
}

Mix_Chunk* __wrap_Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
    if (src == nullptr) return nullptr;
    FILE* file = static_cast<FILE*>(src->hidden.unknown.data1);
    std::vector<Sint16> samples;
    const bool read = read_wav(file, samples);
    if (freesrc) {
        std::fclose(file);
        delete src;
    }
    if (!read) {
        SDL_SetError("not a WAV file of 16-bit samples");
        return nullptr;
    }
    Mix_Chunk* chunk = __wrap_Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()),
                                                static_cast<Uint32>(samples.size() * sizeof(Sint16)));
    if (chunk != nullptr) record(chunk)->samples = std::move(samples);  // the buffer moves with it
    return chunk;
}

void __real_Mix_FreeChunk(Mix_Chunk* chunk);
void __wrap_Mix_FreeChunk(Mix_Chunk* chunk) {
    if (chunk == nullptr) return;
    __real_Mix_FreeChunk(reinterpret_cast<Mix_Chunk*>(static_cast<intptr_t>(record(chunk)->handle)));
    delete record(chunk);
}

int __real_Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks);
int __wrap_Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks) {
    if (chunk == nullptr) return -1;
    const int result = __real_Mix_PlayChannelTimed(
        channel, reinterpret_cast<Mix_Chunk*>(static_cast<intptr_t>(record(chunk)->handle)), loops, ticks);
    if (result >= 0) web_count_sound();
    return result;
}

// Emscripten's mixer has no post-mix hook. The game hooks one only to wait
// for the first two mixes of the audio thread, which sets up nothing here
// (Web Audio mixes in the browser): they are reported as done at once.
void Mix_SetPostMix(void (*mix)(void*, Uint8*, int), void* arg) {
    if (mix == nullptr) return;
    mix(arg, nullptr, 0);
    mix(arg, nullptr, 0);
}

// The lock tones and volleys are put on the beat by the sound module.
void volley_web_start_on_beat(int32_t frames) {
    if (music_pumping) web_start_on_beat(frames, mixer_frequency);
}

EMSCRIPTEN_KEEPALIVE void volley_web_music_fill(Uint8* stream, int len) {
    if (music_hook == nullptr) {
        std::memset(stream, 0, static_cast<size_t>(len));
        return;
    }
    music_hook(music_hook_arg, stream, len);
    // The loudest sample made so far, for a test (Module.musicPeak).
    int peak = 0;
    for (int i = 0; i + 1 < len; i += 2) {
        Sint16 v;
        std::memcpy(&v, stream + i, sizeof v);
        peak = std::max(peak, v < 0 ? -static_cast<int>(v) : static_cast<int>(v));
    }
    web_note_music(peak);
}

void Mix_HookMusic(void (*mix_func)(void*, Uint8*, int), void* arg) {
    music_hook = mix_func;
    music_hook_arg = arg;
    if (mix_func == nullptr) {
        if (music_pumping) web_music_stop();
        music_pumping = false;
        return;
    }
    if (music_pumping || mixer_channels < 1 || mixer_channels > 2) return;
    music_pumping = true;
    web_music_start(mixer_frequency, mixer_channels, MUSIC_FRAMES, music_buffer);
}

// The game asks only for the default group, which is every channel.
int Mix_GroupAvailable(int) {
    const int n = web_mix_channels();
    for (int i = 0; i < n; ++i)
        if (!Mix_Playing(i)) return i;
    return -1;
}

}  // extern "C"
