// SPDX-License-Identifier: MIT
#include "presentation.h"

#include <cstdlib>
#include <initializer_list>
#include <strings.h>

#include <SDL.h>

// Measured on a machine without a GPU (CPU time per frame, Mesa's llvmpipe):
// unscaled, the software renderer only copies the screen and costs a fifth
// less than OpenGL; scaled by 3 its filtered stretch costs a quarter more.
const char* default_render_driver(const char* window_scaling) {
    if (window_scaling == nullptr || *window_scaling == '\0') return "software";
    char* end = nullptr;
    const double scale = std::strtod(window_scaling, &end);
    if (end == window_scaling) return "software";  // not a number: not scaled
    return scale <= 1.0 ? "software" : nullptr;
}

void choose_presentation() {
    if (const char* driver = default_render_driver(std::getenv("SDL12COMPAT_WINDOW_SCALING")))
        setenv("SDL_RENDER_DRIVER", driver, 0);
}

bool video_driver_unseen(const char* driver, const char* requested) {
    if (requested != nullptr && *requested != '\0') return false;
    if (driver == nullptr) return false;
    // "evdev" is SDL 2's dummy driver with keyboard input from the console.
    for (const char* unseen : {"offscreen", "dummy", "evdev"})
        if (strcasecmp(driver, unseen) == 0) return true;
    return false;
}

const char* unseen_video_driver() {
#ifdef __EMSCRIPTEN__
    return nullptr;  // the page's canvas is always there
#else
    static char name[64];
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) return nullptr;
    return video_driver_unseen(name, std::getenv("SDL_VIDEODRIVER")) ? name : nullptr;
#endif
}
