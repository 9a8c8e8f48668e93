// SPDX-License-Identifier: MIT
#include "pause_screen.h"

#include <cctype>
#include <cstdio>

#include "console/frames.h"
#include "hud.h"
#include "input_kind.h"
#include "level_signs.h"
#include "settings.h"
#include "vector_text.h"

namespace {

SDL_Surface* still = nullptr;
bool shown = false;  // the last picture flipped was a paused one

// What plays on and what quits, for each input; the keys' line is made from
// the player's own keys before a loop starts, never in a frame.
char keys_hint[128] = "P OR PAUSE PLAYS ON   ESC QUITS THE LEVEL";
constexpr const char* PAD_HINT = "START PLAYS ON   BACK QUITS THE LEVEL";
constexpr const char* TOUCH_HINT = "PAUSE PLAYS ON   QUIT TWICE LEAVES THE LEVEL";

const char* spoken(SDLKey key) { return key == SDLK_ESCAPE ? "ESC" : SDL_GetKeyName(key); }

void make_keys_hint() {
    const Settings& s = current_settings();
    const char* pause[2] = {nullptr, nullptr};
    const char* quit = nullptr;
    for (int i = 0; i < s.nkeys; ++i) {
        const KeyBinding& k = s.keys[i];
        if (k.action == Action::PAUSE) {
            if (pause[0] == nullptr)
                pause[0] = spoken(k.key);
            else if (pause[1] == nullptr)
                pause[1] = spoken(k.key);
        }
        // Escape is the key a desktop player tries first.
        if (k.action == Action::QUIT && (quit == nullptr || k.key == SDLK_ESCAPE)) quit = spoken(k.key);
    }
    std::snprintf(keys_hint, sizeof keys_hint, "%s%s%s PLAYS ON   %s QUITS THE LEVEL", pause[0] ? pause[0] : "P",
                  pause[1] ? " OR " : "", pause[1] ? pause[1] : "", quit ? quit : "ESC");
    // SDL names keys in lower case; the line reads as the rest of the screen.
    for (char* p = keys_hint; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

}  // namespace

const char* pause_hint() {
    switch (input_in_use()) {
    case InputKind::PAD: return PAD_HINT;
    case InputKind::TOUCH: return TOUCH_HINT;
    case InputKind::KEYS: break;
    }
    return keys_hint;
}

namespace {

bool focus_lost(const SDL_Event& event) {
    return event.type == SDL_ACTIVEEVENT && event.active.gain == 0 &&
           (event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0;
}

bool pause_key(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
    return event.key.keysym.sym == SDLK_p || event.key.keysym.sym == SDLK_PAUSE;
}

}  // namespace

void pause_reset(PauseState& state) { state = PauseState{false, false, 0, 0}; }

bool pause_event(const SDL_Event& event, PauseState& state) {
    input_note(event);
    if (event.type == SDL_ACTIVEEVENT) {
        if (focus_lost(event) && !state.paused) {
            state.paused = true;
            state.frozen = false;
            state.since_us = clock_us();
        }
        return true;
    }
    if (!pause_key(event)) return false;
    if (event.type == SDL_KEYDOWN) {
        if (state.paused) {
            state.paused = false;
            state.resumed_after_us = clock_us() - state.since_us;
        } else {
            state.paused = true;
            state.frozen = false;
            state.since_us = clock_us();
        }
    }
    return true;
}

void pause_prepare(SDL_Surface* screen) {
    if (screen == nullptr) return;
    make_keys_hint();
    const SDL_PixelFormat* f = screen->format;
    if (still != nullptr && still->w == screen->w && still->h == screen->h &&
        still->format->BitsPerPixel == f->BitsPerPixel && still->format->Rmask == f->Rmask)
        return;
    pause_release();
    still = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask,
                                 f->Amask);
}

void pause_release() {
    if (still != nullptr) SDL_FreeSurface(still);
    still = nullptr;
}

void dim_surface(SDL_Surface* surface) {
    if (surface == nullptr) return;
    const SDL_PixelFormat* f = surface->format;
    const int bpp = f->BytesPerPixel;
    if (bpp != 2 && bpp != 4) return;
    const Uint32 colour = f->Rmask | f->Gmask | f->Bmask;
    // Lowest bit of each channel: cleared before the shift so that no
    // channel's bit falls into its neighbour.
    const Uint32 low = (f->Rmask & (~f->Rmask + 1)) | (f->Gmask & (~f->Gmask + 1)) | (f->Bmask & (~f->Bmask + 1));
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0) return;
    for (int y = 0; y < surface->h; ++y) {
        Uint8* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        if (bpp == 2) {
            auto* p = reinterpret_cast<Uint16*>(row);
            for (int x = 0; x < surface->w; ++x)
                p[x] = static_cast<Uint16>(((p[x] & colour & ~low) >> 1) | (p[x] & ~colour));
        } else {
            auto* p = reinterpret_cast<Uint32*>(row);
            for (int x = 0; x < surface->w; ++x) p[x] = ((p[x] & colour & ~low) >> 1) | (p[x] & ~colour);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void pause_freeze(SDL_Surface* screen, PauseState& state) {
    state.frozen = true;
    if (still == nullptr || screen == nullptr) return;
    SDL_BlitSurface(screen, nullptr, still, nullptr);
    dim_surface(still);
    const int cx = still->w / 2;
    const int cy = still->h / 2;
    // A dark band keeps the words readable over whatever is behind them.
    SDL_Rect band{0, static_cast<Sint16>(cy - 20), static_cast<Uint16>(still->w), 46};
    SDL_FillRect(still, &band, SDL_MapRGB(still->format, 0, 0, 0));
    hud_text(still, cx - hud_text_width(12, "PAUSED") / 2, cy - 14, 12, 20, "PAUSED", 255, 200, 40);
    vector_text_centred(still, cx, cy + 18, 6, pause_hint(), 110, 170, 255);
    signs_muted(still);
}

bool pause_take_shown() {
    const bool was = shown;
    shown = false;
    return was;
}

void pause_show(SDL_Surface* screen) {
    if (screen == nullptr) return;
    if (still != nullptr) SDL_BlitSurface(still, nullptr, screen, nullptr);
    shown = true;
    SDL_Flip(screen);
    SDL_FillRect(screen, nullptr, 0);
}
