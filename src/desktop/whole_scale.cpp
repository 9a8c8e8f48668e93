// SPDX-License-Identifier: MIT
#include "whole_scale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

bool whole_scale_asked(const char* variable, bool& ask_error) {
    ask_error = false;
    if (variable == nullptr || *variable == '\0' || std::strcmp(variable, "0") == 0) return false;
    if (std::strcmp(variable, "1") == 0) return true;
    ask_error = true;
    return false;
}

#ifdef __EMSCRIPTEN__

// The page scales its canvas itself, with whole numbers already.
bool apply_whole_scale() { return false; }

#else

namespace {

using GetWindow = void* (*)();
using GetRenderer = void* (*)(void*);
using SetIntegerScale = int (*)(void*, int);

template <class F>
F symbol(void* lib, const char* name) {
    return reinterpret_cast<F>(dlsym(lib, name));
}

bool told = false;  // one line on standard error, whichever it is

bool not_done(const char* why) {
    if (!told) std::fprintf(stderr, "volley: VOLLEY_WHOLE_SCALE: %s; the picture is scaled as the library does\n", why);
    told = true;
    return false;
}

}  // namespace

bool apply_whole_scale() {
    bool ask_error = false;
    const char* variable = std::getenv("VOLLEY_WHOLE_SCALE");
    if (!whole_scale_asked(variable, ask_error)) return ask_error ? not_done("is 1 (on) or 0 (off)") : false;
    // Looked up each time: a switch of fullscreen is rare, and nothing is
    // kept that could outlive the library.
    const auto get_window = symbol<GetWindow>(RTLD_DEFAULT, "SDL12COMPAT_GetWindow");
    if (get_window == nullptr) return not_done("needs the SDL 1.2 layer over SDL 2 (sdl12-compat)");
    // Only the SDL 2 the layer already loaded: never a second one.
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (sdl2 == nullptr) return not_done("SDL 2 is not loaded");
    const auto get_renderer = symbol<GetRenderer>(sdl2, "SDL_GetRenderer");
    const auto set_integer_scale = symbol<SetIntegerScale>(sdl2, "SDL_RenderSetIntegerScale");
    void* window = get_window();
    void* renderer = window != nullptr && get_renderer != nullptr ? get_renderer(window) : nullptr;
    const bool done = renderer != nullptr && set_integer_scale != nullptr && set_integer_scale(renderer, 1) == 0;
    dlclose(sdl2);
    if (!done) return not_done("SDL 2 has no renderer to set it on");
    // Once, for the port's log: the firmware's SDL 2 took it.
    if (!told) std::fprintf(stderr, "volley: VOLLEY_WHOLE_SCALE: fullscreen is scaled by whole numbers only\n");
    told = true;
    return true;
}

#endif
