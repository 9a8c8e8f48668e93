// SPDX-License-Identifier: MIT
// Recording every run of a level, and playing one back. The level loop tells
// this module each input that reached it and each frame it played; the game
// flow tells it which level was read, when an attempt starts and when its
// result is known. A recording is sized when the attempt starts: nothing
// here allocates inside a frame.
#pragma once

#include <cstdint>
#include <string>

#include <SDL.h>

#include "replay_file.h"

struct Level;
struct LevelRun;

// ---- The game flow -------------------------------------------------------
// Around read_level: the files its reader reads and the pseudo-random state
// are noted for the level's replays.
void replay_load_begin();
// The level was read (ok) from path.
void replay_load_end(const char* path, bool ok);
// The mode the program runs in ("-l", "-m", "-i"), noted in its replays.
void replay_set_mode(const char* mode);
// What the last level read depends on: its file and its sprite files.
struct LevelDigest {
    uint32_t seed;
    uint64_t level, level_bytes;
    uint64_t sprites;
    uint32_t sprite_files;
};
LevelDigest replay_loaded_digest();
// The next run of the level loop is an attempt at that level: it is recorded.
void replay_attempt(const Level& level);
// The attempt's result is known: the replay is kept as the level's last
// run, and as its best when new_best. Problems go to standard error.
void replay_keep(bool new_best);

// ---- The level loop ------------------------------------------------------
// A run starts (after its set-up) and ends (the last frame or a quit).
void replay_run_begin(LevelRun& run);
void replay_run_over(const LevelRun& run);
// An input event about to reach the level loop in the frame about to be
// played. Noted when recording; while a replay plays, false for the
// player's own fire and stick (only quit passes).
bool replay_input(const SDL_Event& event, uint32_t frame);
// While a replay plays: its next input of this frame, as an event.
bool replay_next_input(uint32_t frame, SDL_Event& event);
// After each frame played (run.frame already counts it).
void replay_frame_played(const LevelRun& run);

// ---- Playing back --------------------------------------------------------
// The digest of the state of play (integer state only).
uint64_t replay_state_digest(const LevelRun& run);

struct PlaybackResult {
    bool started = false;
    bool finished = false;         // the run ended as the replay's did (not stopped by the watcher)
    uint32_t first_bad_frame = 0;  // first check point that differed (0 start, or none when !differs)
    bool differs = false;
    std::string why;      // what differs
    uint32_t frames = 0;  // frames played back
    int32_t score = 0;
    uint64_t final_digest = 0;
};
// The next run of the level loop plays replay back. The replay is kept by
// reference until the run is over.
void replay_play(const Replay& replay);
const PlaybackResult& replay_playback_result();

// Tests and the benchmarks: the recording of the last attempt, and the
// end of any recording or playback.
const Replay& replay_recorded();
bool replay_recording();
void replay_stop();
