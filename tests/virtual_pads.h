// SPDX-License-Identifier: MIT
// SDL 2 virtual joysticks for tests without hardware. They are attached in
// this process, beside sdl12-compat, which shares the same SDL 2 library:
// SDL 1.2 lists them as real joysticks (with their names, vendor and product
// ids) once its joystick subsystem starts, and their buttons, axes and hats
// produce real SDL 1.2 joystick events. Under the dummy video driver no
// window ever has the focus, and SDL 2 then drops joystick events unless
// SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 was set before SDL started. No SDL
// header here: the suites
// include SDL 1.2's, this helper's source SDL 2's.
#pragma once

#include <cstdint>

struct VirtualPadSpec {
    const char* name;
    uint16_t vendor;
    uint16_t product;
    int axes;
    int buttons;
    int hats;
};

// Attaches a pad and opens it on the SDL 2 side; its number among the pads
// attached so far (0, 1, ...), or -1 with the reason in virtual_pad_error.
int attach_virtual_pad(const VirtualPadSpec& spec);
// Each takes effect at the next event pump; false on error.
bool set_virtual_button(int pad, int button, bool down);
bool set_virtual_axis(int pad, int axis, int16_t value);
bool set_virtual_hat(int pad, int hat, uint8_t value);
// Closes and detaches every attached pad.
void detach_virtual_pads();
// Detaches them and lets SDL 2's joystick subsystem go, which it keeps for
// them otherwise: before SDL_Quit.
void release_virtual_pads();
const char* virtual_pad_error();
