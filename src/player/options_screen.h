// SPDX-License-Identifier: MIT
// The options screen: effects volume, mute, fullscreen, the window's scale,
// the music's volume and the keys of every control, each change kept in the settings at once
// (the settings' text lines stay the expert's way, read as before). Up and
// Down choose a row, Left and Right change it, a or Return on a control
// waits for its new key.
#pragma once

#include <cstdint>
#include <string>

#include <SDL.h>

#include "front_kit.h"
#include "settings.h"

enum class OptionKind : uint8_t { volume, mute, fullscreen, scale, music, control };
struct OptionRow {
    OptionKind kind;
    Action action;  // of a control's row
};
constexpr int OPTION_ROWS = 5 + static_cast<int>(Action::COUNT) - 1;
extern const OptionRow OPTION_TABLE[OPTION_ROWS];

struct OptionsState {
    int row = 0;
    bool waiting = false;  // for the new key of the row's control
    char message[96] = "";
    char rows[OPTION_ROWS][64] = {};  // each row's text, made after each change
};
void options_refresh(OptionsState& state);

// One input on the screen; false when it leaves. key is the raw key while
// waiting (SDLK_UNKNOWN otherwise).
bool options_input(OptionsState& state, FrontInput in, SDLKey key);
// The text of a row: "effects volume  7", "fire  a, space".
std::string option_text(const OptionRow& row);

int64_t show_options(SDL_Surface* screen);
