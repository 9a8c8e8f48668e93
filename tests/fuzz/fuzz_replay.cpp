// SPDX-License-Identifier: MIT
// Replay files: whatever the text, the reader refuses it with one line or
// reads a replay whose counts stay within what the level allows, and a
// replay it reads is written back as text that reads the same.
#include <cstdlib>

#include "player/replay_file.h"

namespace {

// The level a fuzzed replay is checked against: 40 sprites, 600 frames.
constexpr int32_t SPRITES = 40;

bool read_all(const char* text, size_t size, Replay& replay, std::string& error) {
    ReplaySource source;
    replay_open_text(source, text, size);
    return replay_read_header(source, replay, error) && replay_read_body(source, replay, SPRITES, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Replay first;
    std::string error;
    if (!read_all(reinterpret_cast<const char*>(data), size, first, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    if (first.inputs.size() > replay_input_capacity(first.last_frame) ||
        first.checks.size() > replay_check_capacity(first.last_frame) ||
        first.carry.size() > static_cast<size_t>(SPRITES) || first.frames > static_cast<uint32_t>(first.last_frame))
        std::abort();
    const std::string text = replay_text(first);
    Replay second;
    if (!read_all(text.data(), text.size(), second, error)) std::abort();
    if (replay_text(second) != text) std::abort();
    return 0;
}
