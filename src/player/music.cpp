// SPDX-License-Identifier: MIT
// The music's synthesiser and its place on SDL_mixer's device. A track is
// a few monophonic voices of simple waves with linear envelopes, in integer
// arithmetic, rendered in blocks of a few dozen frames: cheap enough for the
// ARM consoles, and the notes' times are known to the sample, which is what
// puts the effects on the beat.
#include "music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/stat.h>

#include <SDL_mixer.h>

#include "desktop/data_file.h"

namespace {

constexpr int32_t ENV_FULL = 1 << 24;
constexpr int BLOCK = 32;  // frames between two looks at the envelopes
enum Stage : uint8_t { OFF, ATTACK, DECAY, SUSTAIN, RELEASE };
// A sound due at most this long after a grid line plays on that line.
constexpr int SNAP_MS = 2;

// The lines of a data file, through stdio: iostreams would add half again
// to the browser's code. Only a regular file opens (a pipe would block).
struct Lines {
    FILE* file;
    explicit Lines(const std::string& path) : file(open_data_file(path.c_str())) {}
    ~Lines() {
        if (file != nullptr) close_data_file(file);
    }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    bool next(std::string& line) {
        line.clear();
        if (file == nullptr) return false;
        // A piece at a time: a long line comes whole, in several.
        char piece[256];
        while (std::fgets(piece, sizeof piece, file) != nullptr) {
            const size_t n = std::strlen(piece);
            if (n > 0 && piece[n - 1] == '\n') {
                line.append(piece, n - 1);
                return true;
            }
            line.append(piece, n);
        }
        return !line.empty();
    }
    explicit operator bool() const { return file != nullptr; }
};

// The words of a line, read as a stream reads them but without its cost
// (a track is read before the first menu frame, and start-up counts).
struct Words {
    const char* at;
    bool good = true;
    explicit Words(const std::string& line) : at(line.c_str()) {}
    const char* next() {
        while (*at == ' ' || *at == '\t' || *at == '\r') ++at;
        if (*at == '\0') good = false;
        return at;
    }
    Words& operator>>(std::string& out) {
        const char* from = next();
        while (*at != '\0' && *at != ' ' && *at != '\t' && *at != '\r') ++at;
        if (good) out.assign(from, static_cast<size_t>(at - from));
        return *this;
    }
    template <typename T>
    Words& operator>>(T& out) {
        const char* from = next();
        char* end = nullptr;
        const long v = good ? std::strtol(from, &end, 10) : 0;
        if (!good || end == from || (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r') ||
            v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            good = false;
        else
            out = static_cast<T>(v);
        if (end != nullptr && end != from) at = end;
        return *this;
    }
    explicit operator bool() const { return good; }
};

bool parse_wave(const std::string& name, Wave& wave) {
    static const char* const names[] = {"square", "pulse", "saw", "triangle", "noise", "kick"};
    for (int i = 0; i < 6; ++i)
        if (name == names[i]) {
            wave = static_cast<Wave>(i);
            return true;
        }
    return false;
}

int32_t per_frame(int32_t span, int ms, int rate) {
    const int64_t frames = std::max<int64_t>(1, static_cast<int64_t>(ms) * rate / 1000);
    return static_cast<int32_t>(std::max<int64_t>(1, span / frames));
}

// Phase steps of the MIDI notes at the synthesiser's rate (2^32 a period).
uint32_t note_inc(int pitch, int rate) {
    const double hz = 440.0 * std::exp2((pitch - 69) / 12.0);
    return static_cast<uint32_t>(std::min(hz / rate, 0.49) * 4294967296.0);
}

void release(SynthVoice& v) {
    if (v.stage != OFF) v.stage = RELEASE;
}

void begin_note(Synth& s, int index, const SongNote& n) {
    SynthVoice& v = s.voices[index];
    const SongVoice& sv = s.song->voices[index];
    v.base_inc = note_inc(n.pitch, s.rate);
    // A kick starts two octaves up and falls to its note.
    v.inc = sv.wave == Wave::KICK ? v.base_inc * 4 : v.base_inc;
    if (sv.wave == Wave::KICK) v.phase = 0;
    v.velocity = n.velocity;
    // Velocity and the voice's volume as one factor, 65536 for both at full.
    v.scale = static_cast<int32_t>((n.velocity * sv.volume * 65536) / (127 * 100));
    v.left = n.length;
    v.stage = ATTACK;  // from the level it had: no click on a retrigger
}

// The sixteenth s begins: bar lines take on the wanted layers, notes end
// and start.
void begin_step(Synth& s) {
    const Song& song = *s.song;
    uint32_t at = s.step;
    if (song.loop) {
        at %= song.steps;
        if (at == 0) s.next_note = 0;
    } else if (at >= song.steps) {
        for (SynthVoice& v : s.voices) release(v);
        s.over = true;
    }
    if (!s.over && at % STEPS_PER_BAR == 0) {
        s.active_layers = s.wanted_layers;
        for (int i = 0; i < song.nvoices; ++i)
            if (song.voices[i].layer > s.active_layers) release(s.voices[i]);
    }
    for (int i = 0; i < song.nvoices; ++i) {
        SynthVoice& v = s.voices[i];
        if (v.left > 0 && --v.left == 0) release(v);
    }
    while (!s.over && s.next_note < song.notes.size() && song.notes[s.next_note].step == at) {
        const SongNote& n = song.notes[s.next_note++];
        if (song.voices[n.voice].layer <= s.active_layers) begin_note(s, n.voice, n);
    }
    ++s.step;
    s.step_at = sixteenth_frame(s.step, song.tempo, s.rate);
}

// The envelope after n frames; the voice's loudness over them (0 to 1024).
int32_t advance_envelope(SynthVoice& v, int n) {
    switch (v.stage) {
    case ATTACK:
        v.env += v.attack * n;
        if (v.env >= ENV_FULL) {
            v.env = ENV_FULL;
            v.stage = DECAY;
        }
        break;
    case DECAY:
        v.env -= v.decay * n;
        if (v.env <= v.sustain) {
            v.env = v.sustain;
            v.stage = SUSTAIN;
        }
        break;
    case RELEASE:
        v.env -= v.release * n;
        if (v.env <= 0) {
            v.env = 0;
            v.stage = OFF;
        }
        break;
    default: break;
    }
    return v.env >> 14;
}

void render_voice(const SongVoice& sv, SynthVoice& v, uint32_t duty, int32_t gain, int32_t* acc, int n) {
    uint32_t phase = v.phase;
    const uint32_t inc = v.inc;
    switch (sv.wave) {
    case Wave::SQUARE:
    case Wave::PULSE: {
        const int32_t amp = (32767 * gain) >> 10;
        // The two levels weighted by the duty, so that a narrow pulse adds
        // no offset to the mix.
        const int32_t high = static_cast<int32_t>((static_cast<int64_t>(amp) * 2 * (0x100000000LL - duty)) >> 32);
        const int32_t low = high - 2 * amp;
        for (int i = 0; i < n; ++i) {
            phase += inc;
            acc[i] += phase < duty ? high : low;
        }
        break;
    }
    case Wave::SAW:
        for (int i = 0; i < n; ++i) {
            phase += inc;
            acc[i] += ((static_cast<int32_t>(phase >> 16) - 32768) * gain) >> 10;
        }
        break;
    case Wave::TRIANGLE:
    case Wave::KICK:
        for (int i = 0; i < n; ++i) {
            phase += inc;
            // Folded: up over the first half of the period, down over the second.
            const int32_t x = static_cast<int32_t>(phase >> 15);
            acc[i] += ((x < 65536 ? x - 32768 : 98303 - x) * gain) >> 10;
        }
        break;
    case Wave::NOISE: {
        uint32_t noise = v.noise;
        int32_t held = static_cast<int16_t>(noise & 0xffff);
        for (int i = 0; i < n; ++i) {
            const uint32_t before = phase;
            phase += inc;
            // A new random value each period: the note sets the noise's colour.
            if (phase < before) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                held = static_cast<int16_t>(noise & 0xffff);
            }
            acc[i] += (held * gain) >> 10;
        }
        v.noise = noise;
        break;
    }
    }
    v.phase = phase;
}

}  // namespace

uint64_t sixteenth_frame(uint64_t step, int tempo, int rate) {
    // 60 / tempo seconds a beat, four sixteenths to it.
    return step * static_cast<uint64_t>(rate) * 15 / static_cast<uint64_t>(tempo);
}

bool song_read(const char* path, Song& song, std::string& why) {
    song = Song{};
    Lines in(path);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    std::string line;
    int number = 0;
    bool have_tempo = false, have_steps = false;
    const auto fail = [&](const std::string& reason) {
        why = "line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (in.next(line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        Words words(line);
        std::string head;
        words >> head;
        if (head == "tempo") {
            if (!(words >> song.tempo) || song.tempo < TEMPO_MIN || song.tempo > TEMPO_MAX)
                return fail("the tempo is " + std::to_string(TEMPO_MIN) + " to " + std::to_string(TEMPO_MAX));
            have_tempo = true;
        } else if (head == "key") {
            std::string scale;
            if (!(words >> song.key >> scale) || song.key < 0 || song.key > 11 ||
                (scale != "major" && scale != "minor"))
                return fail("a key is 0 to 11 and major or minor");
            song.minor = scale == "minor";
        } else if (head == "loop") {
            int loop = 0;
            if (!(words >> loop)) return fail("loop is 0 or 1");
            song.loop = loop != 0;
        } else if (head == "steps") {
            long steps = 0;
            if (!(words >> steps) || steps < STEPS_PER_BAR || steps > 65536 || steps % STEPS_PER_BAR != 0)
                return fail("the steps are whole bars of 16, at most 65536");
            song.steps = static_cast<uint32_t>(steps);
            have_steps = true;
        } else if (head == "voice") {
            int index = -1;
            std::string wave;
            SongVoice v;
            if (!(words >> index >> v.layer >> wave >> v.duty >> v.attack_ms >> v.decay_ms >> v.sustain >>
                  v.release_ms >> v.volume >> v.sweep) ||
                index != song.nvoices || index >= SONG_VOICES || v.layer < 0 || v.layer > 2 ||
                !parse_wave(wave, v.wave) || v.duty < 1 || v.duty > 99 || v.attack_ms < 0 || v.attack_ms > 5000 ||
                v.decay_ms < 1 || v.decay_ms > 5000 || v.sustain < 0 || v.sustain > 100 || v.release_ms < 1 ||
                v.release_ms > 5000 || v.volume < 0 || v.volume > 100 || v.sweep < 0 || v.sweep > 100)
                return fail(
                    "a voice is: index (in order, at most 8) layer wave duty attack decay sustain "
                    "release volume sweep, each in its range");
            song.voices[song.nvoices++] = v;
        } else if (head == "note") {
            long step = -1;
            int voice = -1, pitch = -1, length = 0, velocity = -1;
            if (!(words >> step >> voice >> pitch >> length >> velocity) || !have_steps || step < 0 ||
                step >= static_cast<long>(song.steps) || voice < 0 || voice >= song.nvoices || pitch < 0 ||
                pitch > 127 || length < 1 || length > 255 || velocity < 0 || velocity > 127)
                return fail("a note is: step (within the steps) voice (one of the voices) pitch length velocity");
            if (!song.notes.empty() && song.notes.back().step > static_cast<uint32_t>(step))
                return fail("the notes are in the order of their steps");
            song.notes.push_back({static_cast<uint32_t>(step), static_cast<uint8_t>(voice), static_cast<uint8_t>(pitch),
                                  static_cast<uint8_t>(length), static_cast<uint8_t>(velocity)});
        } else {
            return fail("unknown line");
        }
    }
    if (!have_tempo || !have_steps) {
        why = "no tempo or no steps";
        return false;
    }
    return true;
}

void synth_start(Synth& s, const Song* song, int rate) {
    s = Synth{};
    s.song = song;
    s.rate = std::max(1, rate);
    if (song == nullptr) return;
    s.step_at = 0;
    for (int i = 0; i < song->nvoices; ++i) {
        const SongVoice& sv = song->voices[i];
        SynthVoice& v = s.voices[i];
        v.attack = sv.attack_ms == 0 ? ENV_FULL : per_frame(ENV_FULL, sv.attack_ms, s.rate);
        v.sustain = static_cast<int32_t>(static_cast<int64_t>(ENV_FULL) * sv.sustain / 100);
        v.decay = per_frame(ENV_FULL - v.sustain, sv.decay_ms, s.rate);
        v.release = per_frame(ENV_FULL, sv.release_ms, s.rate);
        v.noise = 0x9e3779b9u ^ static_cast<uint32_t>(i * 7919);
        s.duty[i] = static_cast<uint32_t>(4294967296.0 * sv.duty / 100);
    }
}

void synth_seek(Synth& s, uint64_t frame) {
    const Song* song = s.song;
    if (song == nullptr) return;
    for (SynthVoice& v : s.voices) {
        v.stage = OFF;
        v.env = 0;
        v.left = 0;
    }
    s.frame = frame;
    uint64_t step = frame * static_cast<uint64_t>(song->tempo) / (static_cast<uint64_t>(s.rate) * 15);
    while (sixteenth_frame(step, song->tempo, s.rate) < frame) ++step;
    s.step = static_cast<uint32_t>(step);
    s.step_at = sixteenth_frame(step, song->tempo, s.rate);
    s.over = !song->loop && step >= song->steps;
    const uint32_t at = song->loop ? static_cast<uint32_t>(step % song->steps) : static_cast<uint32_t>(step);
    s.next_note = static_cast<size_t>(std::lower_bound(song->notes.begin(), song->notes.end(), at,
                                                       [](const SongNote& n, uint32_t st) { return n.step < st; }) -
                                      song->notes.begin());
}

void synth_render(Synth& s, Sint16* out, int frames, int channels, int volume) {
    int32_t acc[BLOCK];
    const Song* song = s.song;
    const int32_t loudness = std::clamp(volume, 0, 10) * 65536 / 10;
    while (frames > 0) {
        if (song == nullptr || (s.over && std::none_of(s.voices, s.voices + song->nvoices,
                                                       [](const SynthVoice& v) { return v.stage != OFF; }))) {
            std::memset(out, 0, sizeof(Sint16) * static_cast<size_t>(frames) * static_cast<size_t>(channels));
            s.frame += static_cast<uint64_t>(frames);
            return;
        }
        while (!s.over && s.frame >= s.step_at) begin_step(s);
        int n = std::min(frames, BLOCK);
        if (!s.over) n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n), s.step_at - s.frame));
        std::fill(acc, acc + n, 0);
        for (int i = 0; i < song->nvoices; ++i) {
            SynthVoice& v = s.voices[i];
            if (v.stage == OFF) continue;
            const SongVoice& sv = song->voices[i];
            const int32_t level = advance_envelope(v, n);
            // No division here: ARMv5 has none, and a call to one a block
            // for every voice costs more than the voices' waves.
            const int32_t gain = ((level * v.scale) >> 16) * loudness >> 16;
            render_voice(sv, v, s.duty[i], gain, acc, n);
            if (sv.wave == Wave::KICK && v.inc > v.base_inc) {
                const uint32_t fall =
                    static_cast<uint32_t>((static_cast<uint64_t>(v.inc - v.base_inc) * sv.sweep) >> 9);
                v.inc -= std::max<uint32_t>(1, fall);
            }
        }
        for (int i = 0; i < n; ++i) {
            // Half the voices' sum: the effects are mixed over the music, and
            // a volley of explosions on a loud bar would otherwise clip.
            const Sint16 v = static_cast<Sint16>(std::clamp(acc[i] >> 1, -32767, 32767));
            for (int c = 0; c < channels; ++c) *out++ = v;
        }
        frames -= n;
        s.frame += static_cast<uint64_t>(n);
    }
}

// ---------------------------------------------------------------------------
namespace {

constexpr int MAX_TRACKS = 32;

struct Track {
    std::string name;
    bool tried = false;  // read (or failed to) once: never again
    bool read = false;
    Song song;
};

struct Campaign {
    std::string file;  // as in the table: campaign_tour
    std::string track;
    std::vector<std::string> levels;  // read when first needed
    bool levels_read = false;
};

struct Music {
    bool open = false;
    std::string dir;
    int rate = 44100;
    int channels = 2;
    int volume = 7;  // the settings' default
    bool muted = false;
    Track tracks[MAX_TRACKS];
    int ntracks = 0;
    bool table_read = false;
    std::vector<Campaign> campaigns;
    std::string campaign;  // chosen: its track name, or empty
    std::string level_track;
    // Shared with the audio callback, which takes them with the audio locked.
    Synth synth;
    const Song* grid_song = nullptr;  // whose tempo and key the effects keep
    uint64_t position = 0;            // sample frames mixed so far
    uint64_t origin = 0;              // where the grid's first line lies
    const Song* playing = nullptr;
    bool unheard = false;
    bool has_dir = false;
    void (*key_changed)() = nullptr;
};
Music music;

void SDLCALL mix_hook(void*, Uint8* stream, int len) {
    const int frames = len / static_cast<int>(sizeof(Sint16)) / std::max(1, music.channels);
    const int volume = music.muted ? 0 : music.volume;
    Sint16* out = reinterpret_cast<Sint16*>(stream);
    if (volume == 0 || music.playing == nullptr) {
        // Nothing is synthesised while nothing is heard; the song is found
        // again where it should be when it is heard again.
        std::memset(stream, 0, static_cast<size_t>(len));
        music.unheard = true;
    } else {
        if (music.unheard) synth_seek(music.synth, music.position - music.origin);
        music.unheard = false;
        synth_render(music.synth, out, frames, music.channels, volume);
    }
    music.position += static_cast<uint64_t>(frames);
}

Track* find_track(const std::string& name) {
    if (!music.open || !music.has_dir || name.empty()) return nullptr;
    for (int i = 0; i < music.ntracks; ++i)
        if (music.tracks[i].name == name) return &music.tracks[i];
    if (music.ntracks == MAX_TRACKS) return nullptr;
    Track& t = music.tracks[music.ntracks++];
    t.name = name;
    return &t;
}

const Song* load(const std::string& name) {
    Track* t = find_track(name);
    if (t == nullptr) return nullptr;
    if (!t->tried) {
        t->tried = true;
        const std::string path = music.dir + name + ".song";
        std::string why;
        t->read = song_read(path.c_str(), t->song, why);
        if (!t->read) std::fprintf(stderr, "Music: %s: %s; that track stays silent\n", path.c_str(), why.c_str());
    }
    return t->read ? &t->song : nullptr;
}

// The song plays from its start on the next frame the device mixes; its
// grid starts there too.
void play(const Song* song, bool level = false) {
    if (!music.open) return;
    SDL_LockAudio();
    if (song != music.playing || (song != nullptr && !song->loop)) {
        synth_start(music.synth, song, music.rate);
        music.playing = song;
        music.origin = music.position;
        if (song != nullptr) music.grid_song = song;
    }
    SDL_UnlockAudio();
    // Only a level's lock tones need its key: the menus make none.
    if (level && music.key_changed != nullptr) music.key_changed();
}

std::string base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void read_table() {
    if (music.table_read || !music.has_dir) return;
    music.table_read = true;
    const std::string path = music.dir + "campaigns";
    Lines in(path);
    if (!in) {
        std::fprintf(stderr, "Music: no table of campaigns %s; levels play without their tracks\n", path.c_str());
        return;
    }
    std::string line;
    while (in.next(line)) {
        Words words(line);
        Campaign c;
        if (line.empty() || line[0] == '#' || !(words >> c.file >> c.track)) continue;
        music.campaigns.push_back(c);
    }
}

void read_levels(Campaign& c) {
    if (c.levels_read) return;
    c.levels_read = true;
    // The campaign files are beside the music's directory, in the data directory.
    Lines in(music.dir + "../" + c.file);
    std::string line;
    while (in.next(line)) {
        Words words(line);
        std::string name;
        if (words >> name && name[0] != '#') c.levels.push_back(name);
    }
}

void want_layers(int layers) {
    if (!music.open) return;
    SDL_LockAudio();
    music.synth.wanted_layers = layers;
    SDL_UnlockAudio();
}

}  // namespace

void music_open(const char* music_dir, int rate, int channels, void (*key_changed)()) {
    music_close();
    music.key_changed = key_changed;
    music.dir = music_dir;
    // A data directory of one's own without music plays without it, unsaid.
    struct stat st {};
    music.has_dir = stat(music_dir, &st) == 0 && S_ISDIR(st.st_mode);
    music.rate = rate;
    music.channels = channels;
    music.open = true;
    Mix_HookMusic(mix_hook, nullptr);
}

void music_close() {
    if (!music.open) return;
    Mix_HookMusic(nullptr, nullptr);
    // Field by field: the player's volume and mute stay as they are.
    for (int i = 0; i < music.ntracks; ++i) music.tracks[i] = Track{};
    music.ntracks = 0;
    music.open = music.table_read = music.unheard = music.has_dir = false;
    music.dir.clear();
    music.campaigns.clear();
    music.campaign.clear();
    music.level_track.clear();
    music.synth = Synth{};
    music.grid_song = music.playing = nullptr;
    music.position = music.origin = 0;
    music.key_changed = nullptr;
}

void music_menu() {
    if (music.open) play(load("menu"));
}

void music_choose_campaign(const char* list_path) {
    music.campaign.clear();
    if (!music.open || list_path == nullptr) return;
    read_table();
    const std::string file = base_name(list_path);
    for (const Campaign& c : music.campaigns)
        if (c.file == file) music.campaign = c.track;
}

void music_choose_level(const char* level_path) {
    if (!music.open) return;
    music.level_track = music.campaign;
    if (!music.level_track.empty()) return;
    read_table();
    const std::string level = base_name(level_path);
    for (Campaign& c : music.campaigns) {
        read_levels(c);
        if (std::find(c.levels.begin(), c.levels.end(), level) != c.levels.end()) {
            music.level_track = c.track;
            return;
        }
    }
    if (!music.campaigns.empty()) music.level_track = music.campaigns.front().track;
}

void music_play_level() {
    if (!music.open) return;
    play(load(music.level_track), true);
}

void music_result(bool won) {
    if (music.open) play(load(won ? "won" : "lost"));
}

void music_locks(int count, int limit) { want_layers(count <= 0 ? 0 : count >= limit ? 2 : 1); }

void music_fired() { want_layers(0); }

void music_missed() { want_layers(0); }

void music_set_volume(int volume) {
    if (music.open) SDL_LockAudio();
    music.volume = std::clamp(volume, 0, 10);
    if (music.open) SDL_UnlockAudio();
}

int music_volume() { return music.volume; }

void music_set_muted(bool muted) {
    if (music.open) SDL_LockAudio();
    music.muted = muted;
    if (music.open) SDL_UnlockAudio();
}

int32_t music_grid_longest(int division, int rate) {
    return static_cast<int32_t>(sixteenth_frame(static_cast<uint64_t>(16 / division), TEMPO_MIN, rate)) + 1;
}

int32_t music_grid_offset(int division) {
    // Before any track there is no tempo to keep: the sound plays at once.
    if (!music.open || music.grid_song == nullptr) return 0;
    const int tempo = music.grid_song->tempo;
    const uint64_t every = static_cast<uint64_t>(16 / std::clamp(division, 1, 16));
    const uint64_t due = music.position - music.origin;
    // The last line at or before due, and the one after it.
    uint64_t line = due * static_cast<uint64_t>(tempo) / (static_cast<uint64_t>(music.rate) * 15) / every;
    while (sixteenth_frame((line + 1) * every, tempo, music.rate) <= due) ++line;
    while (line > 0 && sixteenth_frame(line * every, tempo, music.rate) > due) --line;
    const uint64_t last = sixteenth_frame(line * every, tempo, music.rate);
    if (due - last <= static_cast<uint64_t>(music.rate * SNAP_MS / 1000)) return -static_cast<int32_t>(due - last);
    return static_cast<int32_t>(sixteenth_frame((line + 1) * every, tempo, music.rate) - due);
}

void music_key(int& root, bool& minor) {
    root = music.grid_song != nullptr ? music.grid_song->key : 0;
    minor = music.grid_song != nullptr && music.grid_song->minor;
}

int music_layers() {
    if (!music.open) return 0;
    SDL_LockAudio();
    const int layers = music.synth.active_layers;
    SDL_UnlockAudio();
    return layers;
}

int music_wanted_layers() {
    if (!music.open) return 0;
    SDL_LockAudio();
    const int layers = music.synth.wanted_layers;
    SDL_UnlockAudio();
    return layers;
}

uint64_t music_origin() {
    if (!music.open) return 0;
    SDL_LockAudio();
    const uint64_t p = music.origin;
    SDL_UnlockAudio();
    return p;
}

uint64_t music_position() {
    if (!music.open) return 0;
    SDL_LockAudio();
    const uint64_t p = music.position;
    SDL_UnlockAudio();
    return p;
}
