// SPDX-License-Identifier: MIT
#include "input_kind.h"

namespace {

InputKind last = InputKind::KEYS;
bool touch = false;

}  // namespace

void input_note(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        // The keyboard's Pause reaches the loops as p: the Pause key is a
        // pad's Start, which may be the first thing a pad player presses.
        last = event.key.keysym.sym == SDLK_PAUSE ? InputKind::PAD : InputKind::KEYS;
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION: last = InputKind::PAD; break;
    default: break;
    }
}

void input_set_touch(bool shown) { touch = shown; }

InputKind input_in_use() { return touch ? InputKind::TOUCH : last; }

void input_reset() {
    last = InputKind::KEYS;
    touch = false;
}
