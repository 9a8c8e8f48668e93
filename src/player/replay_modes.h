// SPDX-License-Identifier: MIT
// The two replay modes of the command line:
//   volley -p REPLAY [DIR]   watch a run in a window, at 60 frames a second
//   volley -v REPLAY...      verify runs as fast as they play, no window
// A replay's level is looked for at its recorded path (from the working
// directory), then by its file name in DIR when given, else in the data
// directory "-m" uses without one.
#pragma once

#include <cstdint>
#include <string>

#include <SDL.h>

struct Level;
struct Replay;

// Exit status: 0 reproduced, 1 differs (another level included), 2 the
// file or its level cannot be read.
int watch_replay(int argc, char** argv);
int verify_replays(int argc, char** argv);

// Reads a replay and the level it names, checked against what the replay
// recorded. Returns 0, or 1 / 2 as above with one line in error.
int load_replay(const char* file, const char* dir, Replay& replay, Level& level, std::string& found,
                std::string& error);

// How play_loaded_run ended: the run played through, stop ended it, or the
// level had nothing to play.
enum class RunPlayed : uint8_t { through, stopped, empty };

// Plays the level of a run already given to replay_play, with no frame-rate
// lines: shown and paced at 60 frames a second on screen, or unseen and
// unpaced when screen is null. stop, when given, is asked before each frame
// and ends the run when it says true. The playback is then over
// (replay_run_over); replay_stop is the caller's.
RunPlayed play_loaded_run(SDL_Surface* screen, Level& level, bool (*stop)() = nullptr);
