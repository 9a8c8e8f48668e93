// SPDX-License-Identifier: MIT
// Music: the tracks of data/music/ (written by tools/gen_music.py), played
// by the game's own synthesiser inside SDL_mixer's audio callback, and the
// beat grid the lock tones and volleys are placed on. The state of play
// never reads anything from here: only what is heard depends on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

// ---------------------------------------------------------------------------
// A track and its synthesiser, plain and free of SDL: the audio callback,
// the tests and the benchmarks all drive the same code.

constexpr int SONG_VOICES = 8;
constexpr int STEPS_PER_BAR = 16;
constexpr int TEMPO_MIN = 80;
constexpr int TEMPO_MAX = 200;
constexpr int TEMPO_DEFAULT = 120;

enum class Wave : uint8_t { SQUARE, PULSE, SAW, TRIANGLE, NOISE, KICK };

struct SongVoice {
    int layer = 0;  // 0 always plays; 1 from the first lock; 2 at the limit
    Wave wave = Wave::SQUARE;
    int duty = 50;                                                 // percent, of the square waves
    int attack_ms = 0, decay_ms = 1, sustain = 0, release_ms = 1;  // sustain in percent
    int volume = 0;                                                // percent
    int sweep = 0;                                                 // how fast a kick falls to its note
};

struct SongNote {
    uint32_t step;                           // sixteenths from the start
    uint8_t voice, pitch, length, velocity;  // pitch as MIDI; length in sixteenths
};

struct Song {
    int tempo = TEMPO_DEFAULT;  // quarter notes a minute
    int key = 0;                // semitones above C
    bool minor = false;
    bool loop = true;
    uint32_t steps = 0;  // sixteenths in the song, a whole number of bars
    int nvoices = 0;
    SongVoice voices[SONG_VOICES];
    std::vector<SongNote> notes;  // by step
};

// Reads a .song file. False, with the reason (and the line) in why.
bool song_read(const char* path, Song& song, std::string& why);

// One voice's sound as it is being played.
struct SynthVoice {
    uint32_t phase = 0, inc = 0, base_inc = 0;
    int32_t env = 0;                                          // 0 to ENV_FULL
    int32_t attack = 0, decay = 0, release = 0, sustain = 0;  // per sample frame
    uint8_t stage = 0;
    uint8_t velocity = 0;
    int32_t scale = 0;  // velocity and volume, 65536 at full
    uint8_t left = 0;   // sixteenths until the note is let go
    uint32_t noise = 1;
};

struct Synth {
    const Song* song = nullptr;
    int rate = 44100;
    uint64_t frame = 0;    // sample frames since the song started
    uint32_t step = 0;     // the next sixteenth to begin
    uint64_t step_at = 0;  // its first frame
    size_t next_note = 0;
    int active_layers = 0;  // the highest layer playing
    int wanted_layers = 0;  // taken on at the next bar line
    bool over = false;      // a song that does not loop has ended
    uint32_t duty[SONG_VOICES] = {};
    int32_t gain[SONG_VOICES] = {};
    SynthVoice voices[SONG_VOICES];
};

// The song from its start (null: silence).
void synth_start(Synth& synth, const Song* song, int rate);
// Goes to a frame of the song without playing what lies before it.
void synth_seek(Synth& synth, uint64_t frame);
// Writes frames sample frames of channels interleaved 16-bit samples, the
// music's loudness scaled by volume (0 to 10). Allocates nothing.
void synth_render(Synth& synth, Sint16* out, int frames, int channels, int volume);

// Sample frames from the start of a song at tempo to the start of its
// sixteenth number step.
uint64_t sixteenth_frame(uint64_t step, int tempo, int rate);

// ---------------------------------------------------------------------------
// The game's music, on SDL_mixer's device. Calls before music_open, or with
// no device, do nothing.

// Takes over SDL_mixer's music hook on the open device; the tracks are read
// from music_dir (ending in '/') when first played, the campaigns' table
// and the campaign files beside it when a level's track is chosen.
// key_changed is called (outside the audio lock) whenever a level's track
// starts, for the lock tones to follow its key.
void music_open(const char* music_dir, int rate, int channels, void (*key_changed)());
void music_close();

// What plays. The menu's track goes on through every menu; a level starts
// its campaign's track (the one of the campaign chosen last, or of the
// first campaign in the table that holds the level); the won or lost sting
// follows a level's end.
void music_menu();
void music_choose_campaign(const char* list_path);  // null: none
void music_choose_level(const char* level_path);
void music_play_level();
void music_result(bool won);

// The player's doings, for the layers: the lock count of the volley now
// and its limit; a volley; a target let through.
void music_locks(int count, int limit);
void music_fired();
void music_missed();

// The music's volume, 0 (off) to 10, besides the effects' own; muting
// silences the music too.
void music_set_volume(int volume);
int music_volume();
void music_set_muted(bool muted);

// The beat grid, for an effect started now: sample frames from the next
// frame the device will mix to the next line of the grid, division 16 for
// sixteenths, 8 for eighths. Negative when a line passed within a few
// milliseconds: the sound belongs on it and its first frames are skipped.
// The grid is that of the track playing, or of the level's track when the
// music is off; 0 before any track was chosen. Call with the audio locked.
int32_t music_grid_offset(int division);
// The most the offset can be for the division, in frames.
int32_t music_grid_longest(int division, int rate);
// The key of the level's track (C major when none).
void music_key(int& root, bool& minor);

// For the tests: which layers play and are asked for (0 to 2), the
// stream's length so far, and where the grid's first line lies in it.
int music_layers();
int music_wanted_layers();
uint64_t music_position();
uint64_t music_origin();
