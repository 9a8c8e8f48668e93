// SPDX-License-Identifier: MIT
// Input events as SDL delivers them, for the tests and the benchmarks that
// feed a loop. Header only: the benchmarks do not link the test support.
#pragma once

#include <SDL.h>

inline SDL_Event key_event(Uint8 type, SDLKey sym) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    return e;
}

inline SDL_Event key_down(SDLKey sym) { return key_event(SDL_KEYDOWN, sym); }
inline SDL_Event key_up(SDLKey sym) { return key_event(SDL_KEYUP, sym); }

// A press of a button of the first joystick.
inline SDL_Event button_down(int button) {
    SDL_Event e{};
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.type = SDL_JOYBUTTONDOWN;
    e.jbutton.which = 0;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = SDL_PRESSED;
    return e;
}

inline SDL_Event quit_event() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}
