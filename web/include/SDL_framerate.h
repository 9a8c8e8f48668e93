// SPDX-License-Identifier: MIT
/* The frame-rate manager calls of SDL_gfx, for the browser build: Emscripten's
 * SDL has none. web/platform.cpp implements them the way SDL_gfx 2.0.25
 * paces: frame n is due at base + n * period, so the pace does not drift; a
 * frame that is late gets no wait and starts the count again, so time lost
 * is dropped, never caught up. */
#ifndef VOLLEY_WEB_SDL_FRAMERATE_H
#define VOLLEY_WEB_SDL_FRAMERATE_H

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FPS_UPPER_LIMIT 200
#define FPS_LOWER_LIMIT 1
#define FPS_DEFAULT 30

typedef struct {
    Uint32 framecount;
    double rateticks; /* milliseconds per frame */
    double baseticks; /* milliseconds, the browser's monotonic clock */
    double lastticks;
    Uint32 rate;
} FPSmanager;

void SDL_initFramerate(FPSmanager* manager);
int SDL_setFramerate(FPSmanager* manager, Uint32 rate);
int SDL_getFramerate(FPSmanager* manager);
int SDL_getFramecount(FPSmanager* manager);
Uint32 SDL_framerateDelay(FPSmanager* manager);

#ifdef __cplusplus
}
#endif

#endif
