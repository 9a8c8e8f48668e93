// SPDX-License-Identifier: MIT
#include "desktop_keys.h"

#include "player/hud.h"
#include "player/level_records.h"
#include "player/settings.h"
#include "player/sound.h"
#include "whole_scale.h"

namespace {

bool raw_keys = false;

bool is_key(const SDL_Event& event) { return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP; }

bool alt_enter(const SDL_KeyboardEvent& key) {
    return (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
}

void switch_fullscreen() {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen == nullptr) return;
    // The game keeps drawing on its own 320 x 240 surface; the library
    // scales it to the screen with its aspect kept.
    if (SDL_WM_ToggleFullScreen(screen) == 0) return;
    apply_whole_scale();
    // Kept with the settings, so the next run opens as this one is now.
    settings_keep_fullscreen(!current_settings().fullscreen);
}

void change_volume(int step) {
    const int volume = current_settings().volume + step;
    if (volume >= 0 && volume <= VOLUME_MAX) {
        sound_set_volume(volume);
        settings_keep_volume(volume);
    }
    hud_volume_changed(current_settings().volume);
}

}  // namespace

bool desktop_key_filter(SDL_Event& event) {
    if (!is_key(event) || raw_keys) return true;
    const bool down = event.type == SDL_KEYDOWN;
    if (alt_enter(event.key)) {
        if (down) switch_fullscreen();
        return false;
    }
    SDL_keysym& sym = event.key.keysym;
    const Action action = key_action(current_settings(), sym.sym);
    switch (action) {
    case Action::FULLSCREEN:
        if (down) switch_fullscreen();
        return false;
    case Action::MUTE:
        // Kept with the best scores, so the next run starts as muted.
        if (down) sound_set_muted(records_toggle_mute());
        return false;
    case Action::QUIETER:
    case Action::LOUDER:
        if (down) change_volume(action == Action::LOUDER ? 1 : -1);
        return false;
    case Action::SELECT: sym.sym = SDLK_RETURN; return true;
    case Action::PAUSE: sym.sym = SDLK_p; return true;
    case Action::HELP:
    case Action::OPTIONS:
    case Action::RECORDS: sym.sym = front_key(action); return true;
    default: sym.sym = console_key(action); return true;
    }
}

void desktop_keys_raw(bool on) { raw_keys = on; }
