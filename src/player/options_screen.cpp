// SPDX-License-Identifier: MIT
#include "options_screen.h"

#include <cstdio>
#include <cstring>

#include "desktop/desktop_keys.h"
#include "desktop/whole_scale.h"
#include "input_kind.h"
#include "level_records.h"
#include "sound.h"

namespace {

std::string keys_of(Action action) {
    const Settings& s = current_settings();
    std::string keys;
    for (int i = 0; i < s.nkeys; ++i) {
        if (s.keys[i].action != action) continue;
        if (!keys.empty()) keys += ", ";
        keys += key_name(s.keys[i].key);
    }
    return keys.empty() ? "no key" : keys;
}

bool has_key(Action action) {
    const Settings& s = current_settings();
    for (int i = 0; i < s.nkeys; ++i)
        if (s.keys[i].action == action) return true;
    return false;
}

void change(const OptionRow& row, int step, bool toggle) {
    const Settings& s = current_settings();
    switch (row.kind) {
    case OptionKind::volume: {
        const int v = s.volume + step;
        if (step == 0 || v < 0 || v > VOLUME_MAX) return;
        sound_set_volume(v);
        settings_keep_volume(v);
        return;
    }
    case OptionKind::mute:
        if (step != 0 || toggle) sound_set_muted(records_toggle_mute());
        return;
    case OptionKind::fullscreen:
        if (step == 0 && !toggle) return;
        // The surface stays 320 x 240; the library scales it to the screen.
        if (SDL_Surface* screen = SDL_GetVideoSurface(); screen != nullptr && SDL_WM_ToggleFullScreen(screen) != 0) {
            apply_whole_scale();
            settings_keep_fullscreen(!s.fullscreen);
        }
        return;
    case OptionKind::scale: {
        const int v = s.scale + step;
        if (step != 0 && v >= 0 && v <= SCALE_MAX) settings_keep_scale(v);
        return;
    }
    case OptionKind::music: {
        const int v = s.music + step;
        if (step != 0 && v >= 0 && v <= VOLUME_MAX) settings_keep_music(v);
        return;
    }
    case OptionKind::control: return;
    }
}

struct Shown {
    OptionsState state;
};

bool input(void* p, FrontInput in, const SDL_Event& event) {
    OptionsState& state = static_cast<Shown*>(p)->state;
    SDLKey key = SDLK_UNKNOWN;
    if (state.waiting) {
        // Only a key is bound; a button lets the control keep its keys.
        if (event.type == SDL_KEYDOWN)
            key = event.key.keysym.sym;
        else if (event.type != SDL_JOYBUTTONDOWN)
            return true;
    } else if (in == FrontInput::none) {
        return true;
    }
    const bool open = options_input(state, in, key);
    desktop_keys_raw(open && state.waiting);
    return open;
}

void draw(SDL_Surface* screen, void* p) {
    const OptionsState& state = static_cast<Shown*>(p)->state;
    front_heading(screen, 3, 12, "options");
    for (int i = 0; i < OPTION_ROWS; ++i) {
        const int y = 22 + i * 9;
        const bool chosen = i == state.row;
        if (chosen) front_text(screen, 8, y, 6, ">", INK_GOAL);
        // A row's name, then its value in a column of its own.
        char label[64];
        const char* value = std::strstr(state.rows[i], "   ");
        const std::size_t n = value != nullptr ? static_cast<std::size_t>(value - state.rows[i]) : 0;
        std::memcpy(label, state.rows[i], n);
        label[n] = '\0';
        front_text(screen, 18, y, 6, value != nullptr ? label : state.rows[i], chosen ? INK_GOAL : INK_PLAIN);
        if (value != nullptr) front_text(screen, 112, y, 6, value + 3, chosen ? INK_GOAL : INK_PLAIN);
    }
    if (state.waiting)
        front_text_centred(screen, 160, 212, 6, "press the new key (esc: keep the keys)", INK_WHITE);
    else if (state.message[0] != '\0')
        front_text_centred(screen, 160, 212, 6, state.message, INK_WHITE);
    const char* const hints[] = {"up down: choose   left right: change   a: new key   esc: back",
                                 "up down: choose   left right: change   a: new key   back: back",
                                 "swipe: choose   stick: change   fire: new key   quit: back"};
    front_text_centred(screen, 160, 228, 6, hints[static_cast<int>(input_in_use())], INK_DIM);
}

}  // namespace

// clang-format off
const OptionRow OPTION_TABLE[OPTION_ROWS] = {
    {OptionKind::volume, Action::NONE}, {OptionKind::mute, Action::NONE}, {OptionKind::fullscreen, Action::NONE},
    {OptionKind::scale, Action::NONE}, {OptionKind::music, Action::NONE},
    {OptionKind::control, Action::UP}, {OptionKind::control, Action::DOWN}, {OptionKind::control, Action::LEFT},
    {OptionKind::control, Action::RIGHT}, {OptionKind::control, Action::FIRE}, {OptionKind::control, Action::FAST},
    {OptionKind::control, Action::SELECT}, {OptionKind::control, Action::QUIT}, {OptionKind::control, Action::PAUSE},
    {OptionKind::control, Action::FULLSCREEN}, {OptionKind::control, Action::MUTE},
    {OptionKind::control, Action::QUIETER}, {OptionKind::control, Action::LOUDER},
    {OptionKind::control, Action::HELP}, {OptionKind::control, Action::OPTIONS},
    {OptionKind::control, Action::RECORDS},
};
// clang-format on

std::string option_text(const OptionRow& row) {
    const Settings& s = current_settings();
    switch (row.kind) {
    case OptionKind::volume: return "effects volume   " + std::to_string(s.volume) + " of 10";
    case OptionKind::mute: return std::string("mute   ") + (records_muted() ? "on" : "off");
    case OptionKind::fullscreen: return std::string("fullscreen   ") + (s.fullscreen ? "on" : "off");
    case OptionKind::scale:
        return "window scale   " + (s.scale == 0 ? std::string("fit the screen") : std::to_string(s.scale) + "x") +
               " (from the next start)";
    case OptionKind::music:
        return "music volume   " + (s.music == 0 ? std::string("off") : std::to_string(s.music) + " of 10");
    case OptionKind::control: return std::string(action_name(row.action)) + "   " + keys_of(row.action);
    }
    return "";
}

void options_refresh(OptionsState& state) {
    for (int i = 0; i < OPTION_ROWS; ++i) {
        const std::string text = option_text(OPTION_TABLE[i]);
        const std::size_t n = text.copy(state.rows[i], sizeof state.rows[i] - 1);
        state.rows[i][n] = '\0';
    }
}

bool options_input(OptionsState& state, FrontInput in, SDLKey key) {
    const OptionRow& row = OPTION_TABLE[state.row];
    if (state.waiting) {
        state.waiting = false;
        if (key == SDLK_UNKNOWN || key == SDLK_ESCAPE) {
            state.message[0] = '\0';
        } else {
            const Action before = settings_keep_key(row.action, key);
            const std::string name = key_name(key);
            if (before != Action::NONE && before != row.action && !has_key(before))
                std::snprintf(state.message, sizeof state.message, "%s was %s's key: %s has no key now", name.c_str(),
                              action_name(before), action_name(before));
            else if (before != Action::NONE && before != row.action)
                std::snprintf(state.message, sizeof state.message, "%s was %s's key", name.c_str(),
                              action_name(before));
            else
                std::snprintf(state.message, sizeof state.message, "%s is %s's key", name.c_str(),
                              action_name(row.action));
        }
        options_refresh(state);
        return true;
    }
    switch (in) {
    case FrontInput::up: state.row = state.row == 0 ? OPTION_ROWS - 1 : state.row - 1; break;
    case FrontInput::down: state.row = state.row == OPTION_ROWS - 1 ? 0 : state.row + 1; break;
    case FrontInput::left: change(row, -1, false); break;
    case FrontInput::right: change(row, +1, false); break;
    case FrontInput::select:
        if (row.kind == OptionKind::control) {
            state.waiting = true;
            state.message[0] = '\0';
        } else {
            change(row, 0, true);
        }
        break;
    case FrontInput::back:
    case FrontInput::options:
    case FrontInput::window_close: return false;
    default: break;
    }
    options_refresh(state);
    return true;
}

int64_t show_options(SDL_Surface* screen) {
    Shown shown;
    options_refresh(shown.state);
    const int64_t away = run_front_screen(screen, FrontScreen{&shown, input, draw});
    desktop_keys_raw(false);
    return away;
}
