// SPDX-License-Identifier: MIT
// Replay files: one run of a level as text (docs/formats.md describes the format
// for other programs), their reading with every count bounded by the level
// being replayed, the digests they carry, and their atomic saving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int REPLAY_VERSION = 1;
// A check point every this many frames played.
constexpr uint32_t REPLAY_CHECK_EVERY = 60;
// Inputs a level of n frames may hold: more than any hand or pad gives.
constexpr uint32_t REPLAY_INPUTS_PER_FRAME = 8;
constexpr uint32_t REPLAY_INPUTS_SPARE = 256;
// Whatever the level says, no more than this (a level of last frame 2^31
// would otherwise ask for gigabytes).
constexpr uint32_t REPLAY_MAX_INPUTS = 1u << 20;
constexpr uint32_t REPLAY_MAX_CHECKS = 1u << 16;
constexpr int REPLAY_LINE_MAX = 511;

// What the level loop reads, in the console's own terms.
enum ReplayControl : uint8_t {
    RC_FIRE,
    RC_FAST,
    RC_QUIT,
    RC_UP,
    RC_DOWN,
    RC_LEFT,
    RC_RIGHT,
    RC_STICK0,  // stick buttons 0 to 7 follow
    RC_COUNT = RC_STICK0 + 8,
};
const char* replay_control_name(int control);

struct ReplayInput {
    uint32_t frame;   // the frame it took effect in, from 1
    uint8_t control;  // ReplayControl
    uint8_t pressed;  // 1 down, 0 up
};

struct ReplayCheck {
    uint32_t frame;  // frames played
    uint64_t digest;
};

// A sprite's play state left over from an earlier attempt at the same
// loaded level ("try again" keeps the level as the last attempt left it).
struct ReplayCarry {
    int32_t sprite;
    int32_t anim;
    int32_t frame;
    uint8_t playing;
    uint8_t destroyed;
    uint8_t locked;
};

struct Replay {
    int version = REPLAY_VERSION;
    std::string program;
    std::string level;  // the level file's name: how the menus and the scores know it
    std::string path;   // the level's path as it was played
    std::string mode;   // "-l", "-m" or "-i"
    uint32_t seed = 0;  // the pseudo-random state when the level was read
    uint64_t level_digest = 0;
    uint64_t level_bytes = 0;
    uint64_t sprites_digest = 0;
    uint32_t sprite_files = 0;
    int32_t last_frame = 0;
    int32_t required = 0;
    uint32_t frames = 0;  // frames played
    int32_t score = 0;
    bool quit = false;  // ended by the quit control (or the window's close)
    std::vector<ReplayCarry> carry;
    uint64_t start_digest = 0;
    std::vector<ReplayInput> inputs;
    std::vector<ReplayCheck> checks;
    uint64_t final_digest = 0;
};

// 64-bit FNV-1a.
constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001b3ull;
inline uint64_t fnv_bytes(uint64_t h, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * FNV_PRIME;
    return h;
}

// What the level's inputs and check points may number.
uint32_t replay_input_capacity(int32_t last_frame);
uint32_t replay_check_capacity(int32_t last_frame);

std::string replay_text(const Replay& replay);

// Reading: the header first, then (once the level is known) the rest, with
// every count held to what that level allows. Each failure gives one line
// in error, naming the line of the file.
struct ReplaySource {
    int fd = -1;                 // a file, or
    const char* text = nullptr;  // text in memory
    std::size_t size = 0;
    std::size_t pos = 0;
    char buffer[4096];
    std::size_t have = 0;
    std::size_t next = 0;
    bool at_end = false;
    int line = 0;  // number of the last line read
};
// Opens a file for reading: O_NONBLOCK so that a FIFO cannot hang the open,
// and nothing but a regular file is taken. False with the reason in error.
bool replay_open(ReplaySource& source, const char* path, std::string& error);
void replay_open_text(ReplaySource& source, const char* text, std::size_t size);
void replay_close(ReplaySource& source);

bool replay_read_header(ReplaySource& source, Replay& replay, std::string& error);
// nsprites: the level's sprites; the carried states must name them.
bool replay_read_body(ReplaySource& source, Replay& replay, int32_t nsprites, std::string& error);

// The digest of a file's bytes (FNV-1a), read through an open descriptor
// without moving its offset. False when it cannot be read whole.
bool digest_fd(int fd, uint64_t& digest, uint64_t& bytes);

// Where the player's replays go: DIR/replays/ under the scores' directory.
std::string replays_directory();
// A file name a person can read: "level_1_scouts.last.replay".
std::string replay_file_name(const std::string& level, const char* kind);
// Writes text to directory/name atomically, making the directory. False
// with the reason in error.
bool replay_save_file(const std::string& directory, const std::string& name, const std::string& text,
                      std::string& error);
