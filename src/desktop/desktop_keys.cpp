// SPDX-License-Identifier: MIT
#include "desktop_keys.h"

#include "player/level_records.h"
#include "player/sound.h"

namespace {

bool is_key(const SDL_Event& event) { return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP; }

bool fullscreen_key(const SDL_KeyboardEvent& key) {
    if (key.keysym.sym == SDLK_F11) return true;
    return (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
}

}  // namespace

bool desktop_key_filter(SDL_Event& event) {
    if (!is_key(event)) return true;
    SDL_keysym& sym = event.key.keysym;
    if (fullscreen_key(event.key)) {
        // The game keeps drawing on its own 320 x 240 surface; the library
        // scales it to the screen with its aspect kept.
        if (event.type == SDL_KEYDOWN) {
            if (SDL_Surface* screen = SDL_GetVideoSurface()) SDL_WM_ToggleFullScreen(screen);
        }
        return false;
    }
    if (sym.sym == SDLK_m) {
        // Kept with the best scores, so the next run starts as muted.
        if (event.type == SDL_KEYDOWN) sound_set_muted(records_toggle_mute());
        return false;
    }
    switch (sym.sym) {
    case SDLK_SPACE: sym.sym = SDLK_a; break;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: sym.sym = SDLK_z; break;
    default: break;
    }
    return true;
}
