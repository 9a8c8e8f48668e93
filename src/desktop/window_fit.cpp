// SPDX-License-Identifier: MIT
#include "window_fit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "whole_scale.h"

namespace {

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;

}  // namespace

int fit_scale(int desktop_w, int desktop_h) {
    if (desktop_w <= 0 || desktop_h <= 0) return 1;
    // 90% in whole numbers: n * 320 <= w * 9 / 10, without rounding on the way.
    const long long by_w = static_cast<long long>(desktop_w) * 9 / (SCREEN_W * 10);
    const long long by_h = static_cast<long long>(desktop_h) * 9 / (SCREEN_H * 10);
    return static_cast<int>(std::clamp<long long>(std::min(by_w, by_h), 1, 1000));
}

const char* window_scaling_value(const char* variable, int kept, int fit, char* buffer) {
    if (variable != nullptr && *variable != '\0') return variable;
    std::snprintf(buffer, 12, "%d", kept > 0 ? kept : std::max(fit, 1));
    return buffer;
}

void choose_window_scale(int kept) {
#ifdef __EMSCRIPTEN__
    // The page scales its canvas itself.
    (void)kept;
#else
    const char* variable = std::getenv("SDL12COMPAT_WINDOW_SCALING");
    if (variable != nullptr && *variable != '\0') return;
    int fit = 1;
    char driver[32] = "";
    const bool desktop = SDL_VideoDriverName(driver, sizeof driver) != nullptr && std::strcmp(driver, "dummy") != 0;
    if (kept <= 0 && !desktop) return;
    if (kept <= 0) {
        // Before any mode is set, the SDL 1.2 layer reports the desktop's
        // own size here.
        if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) fit = fit_scale(info->current_w, info->current_h);
    }
    char buffer[12];
    setenv("SDL12COMPAT_WINDOW_SCALING", window_scaling_value(nullptr, kept, fit, buffer), 1);
#endif
}

void open_window_as_kept(SDL_Surface* screen, bool fullscreen) {
#ifdef __EMSCRIPTEN__
    // A page may fill the screen only at the player's own gesture.
    (void)screen;
    (void)fullscreen;
#else
    if (fullscreen && screen != nullptr) SDL_WM_ToggleFullScreen(screen);
#endif
}

void fit_picture() { apply_whole_scale(); }
