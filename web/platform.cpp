// SPDX-License-Identifier: MIT
// The browser's side of the game: everything in which Emscripten's SDL layer
// lacks a call or differs from the desktop's SDL 1.2, kept here so that the
// game's modules stay the same files on both.
//
// - aalineRGBA and aacircleRGBA are missing: the canvas draws them, with its
//   own anti-aliasing, through pixel centres as SDL_gfx does.
// - The frame-rate manager is missing (SDL_framerate.h beside this file).
//   Its wait is the game's only yield to the browser: with ASYNCIFY the
//   blocking loops unwind there, and it always yields, even in a late frame,
//   or a slow machine would never see a picture or deliver a key.
// - The screen: Emscripten's SDL draws straight onto the canvas it is given,
//   and a page shows its canvas whenever the game yields, which is after the
//   loops have cleared it for the next frame. So SDL's screen is a canvas off
//   the page (Module.canvas), and SDL_Flip copies it onto the page's
//   (Module.displayCanvas).
// - Surfaces have an alpha channel: the desktop's black (0) filled on the
//   screen would be transparent and clear nothing. Fills on the screen are
//   opaque, as on the desktop's screen, which has no alpha.
// - A blit onto another surface also copies that surface's pixels back into
//   memory, with a warning on standard error; on the desktop a surface's
//   pixels are memory already. Here the copy is left to the next lock, which
//   the game always takes before it reads pixels (SDL_MUSTLOCK is 1); the
//   canvases of such surfaces are made for being read back.
// - Events: the browser repeats a held key, the desktop's SDL 1.2 does not
//   (the repeats are dropped); the Pause key comes without its symbol (given
//   back); focus and visibility come as window events, not SDL 1.2's
//   activation events (translated).
// - Pads: a pad shows only once a button on it is pressed, so pads that
//   appear are opened then. A pad in the browser's standard layout (button
//   and axis numbers fixed by the Gamepad API, the d-pad as buttons 12 to
//   15) is named so that the game's pad table finds that layout for it.
// - Touch: the page turns touches into the console's own inputs (its stick
//   buttons, fire, fast) and the keys of the desktop (menu turns, select,
//   quit, pause, mute), queued in the page and taken here as SDL events, so
//   the game sees nothing new. The page learns where the crosshair is from
//   the crosshair's own circle as the game draws it, once a frame.
// - Emscripten's SDL_Quit and SDL_QuitSubSystem print a line on standard
//   output; the desktop's print nothing.
// - fsync: see __wrap_fsync.
// - SDL_WM_ToggleFullScreen: the page's own fullscreen (the picture scaled
//   with its aspect kept).
// - SDL_mixer: see sound_mixer.cpp beside this file.
// - A page has no stop signals, no display connection to lose and no
//   threads: the desktop's shutdown module is replaced by doing nothing.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emscripten.h>
#include <fcntl.h>

#include <SDL.h>
#include <SDL_framerate.h>
#include <SDL_gfxPrimitives.h>

#include "desktop/shutdown.h"
#include "player/input_kind.h"
#include "player/pause_screen.h"

// ---------------------------------------------------------------------------
// Canvas drawing

// clang-format off
EM_JS(void, web_line, (SDL_Surface* surface, int x1, int y1, int x2, int y2, uint32_t rgba), {
    var ctx = SDL.surfaces[surface].ctx;
    var style = volleyWeb.style(rgba);
    if (x1 == x2 && y1 == y2) {
        if (ctx.fillStyle !== style) ctx.fillStyle = style;
        ctx.fillRect(x1, y1, 1, 1);
        return;
    }
    if (ctx.strokeStyle !== style) ctx.strokeStyle = style;
    ctx.beginPath();
    ctx.moveTo(x1 + 0.5, y1 + 0.5);
    ctx.lineTo(x2 + 0.5, y2 + 0.5);
    ctx.stroke();
});

EM_JS(void, web_circle, (SDL_Surface* surface, int x, int y, int radius, uint32_t rgba), {
    var ctx = SDL.surfaces[surface].ctx;
    var style = volleyWeb.style(rgba);
    if (ctx.strokeStyle !== style) ctx.strokeStyle = style;
    ctx.beginPath();
    ctx.arc(x + 0.5, y + 0.5, radius, 0, 2 * Math.PI);
    ctx.stroke();
});

// Colours as the canvas wants them, made once each, and the screen's set-up:
// square line ends, so that a line covers both its end pixels as SDL_gfx's do.
EM_JS(void, web_start_screen, (SDL_Surface* screen), {
    if (typeof volleyWeb === 'undefined') {
        globalThis.volleyWeb = {
            styles: new Map(),
            style: function(rgba) {
                var s = this.styles.get(rgba);
                if (s === undefined) {
                    s = 'rgba(' + (rgba >>> 24) + ',' + ((rgba >>> 16) & 255) + ',' + ((rgba >>> 8) & 255) + ',' +
                        (rgba & 255) / 255 + ')';
                    this.styles.set(rgba, s);
                }
                return s;
            }
        };
    }
    var ctx = SDL.surfaces[screen].ctx;
    ctx.lineCap = 'square';
    ctx.lineWidth = 1;
    var display = Module['displayCanvas'];
    volleyWeb.display = display && display !== Module['canvas'] ? display.getContext('2d') : null;
});

// x and y: the crosshair's centre in this frame, or -1 when none was drawn;
// paused: the picture is a paused level's. Returns whether the page shows
// its touch controls.
EM_JS(int, web_present, (SDL_Surface* screen, int x, int y, int paused), {
    if (volleyWeb.display) volleyWeb.display.drawImage(SDL.surfaces[screen].canvas, 0, 0);
    if (Module['onFrame']) Module['onFrame'](x, y, paused !== 0);
    return document.body.classList.contains('touch') ? 1 : 0;
});

// The page's next touch input, or -1: (down << 16) | (kind << 8) | code, kind
// 0 a console button, 1 one of TOUCH_KEYS.
EM_JS(int, web_take_touch, (), {
    var queue = Module['touchQueue'];
    return queue && queue.length ? queue.shift() : -1;
});

// Emscripten's SDL takes the canvas of a new surface from its pool when it
// has one. The game reads only such surfaces back (a lock copies a canvas
// into memory), so theirs are made for reading: the browser keeps them in
// memory and does not warn about repeated reads.
EM_JS(void, web_offer_readable_canvas, (), {
    var canvas = document.createElement('canvas');
    canvas.getContext('2d', { willReadFrequently: true });
    SDL.canvasPool.push(canvas);
});

EM_JS(void, web_blit, (SDL_Surface* src, int sx, int sy, int w, int h, SDL_Surface* dst, int dx, int dy), {
    SDL.surfaces[dst].ctx.drawImage(SDL.surfaces[src].canvas, sx, sy, w, h, dx, dy, w, h);
});

EM_JS(void, web_toggle_fullscreen, (), {
    if (Module['toggleFullscreen']) Module['toggleFullscreen']();
});

// A pad whose buttons and axes follow the browser's standard layout.
EM_JS(int, web_pad_is_standard, (int index), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var pad = pads[index];
    return pad && pad.mapping === 'standard' ? 1 : 0;
});

EM_JS(void, web_note_frame_time, (double ms), {
    if (Module['frameTimes']) Module['frameTimes'].push(ms);
});
// clang-format on

namespace {

// The crosshair's centre as drawn in the frame being made (its circle is the
// only one of radius 2 in pure green).
int crosshair_x = -1;
int crosshair_y = -1;

uint32_t pack(Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | a;
}

}  // namespace

extern "C" {

int aalineRGBA(SDL_Surface* dst, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    if (dst == nullptr) return -1;
    // Alpha 0 draws nothing, as with SDL_gfx's blending.
    if (a != 0) web_line(dst, x1, y1, x2, y2, pack(r, g, b, a));
    return 0;
}

int aacircleRGBA(SDL_Surface* dst, Sint16 x, Sint16 y, Sint16 rad, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    if (dst == nullptr || rad < 0) return -1;
    if (rad == 2 && r == 0 && g == 255 && b == 0 && a == 255 && dst == SDL_GetVideoSurface()) {
        crosshair_x = x;
        crosshair_y = y;
    }
    if (a != 0) web_circle(dst, x, y, rad, pack(r, g, b, a));
    return 0;
}

// ---------------------------------------------------------------------------
// The frame-rate manager

void SDL_initFramerate(FPSmanager* manager) {
    manager->framecount = 0;
    manager->rate = FPS_DEFAULT;
    manager->rateticks = 1000.0 / FPS_DEFAULT;
    manager->baseticks = emscripten_get_now();
    manager->lastticks = manager->baseticks;
}

int SDL_setFramerate(FPSmanager* manager, Uint32 rate) {
    if (rate < FPS_LOWER_LIMIT || rate > FPS_UPPER_LIMIT) return -1;
    manager->framecount = 0;
    manager->rate = rate;
    manager->rateticks = 1000.0 / rate;
    return 0;
}

int SDL_getFramerate(FPSmanager* manager) { return manager != nullptr ? static_cast<int>(manager->rate) : -1; }

int SDL_getFramecount(FPSmanager* manager) { return manager != nullptr ? static_cast<int>(manager->framecount) : -1; }

Uint32 SDL_framerateDelay(FPSmanager* manager) {
    const double now = emscripten_get_now();
    // Time the frame took to make, from the end of the last wait.
    web_note_frame_time(now - manager->lastticks);
    ++manager->framecount;
    const double target = manager->baseticks + manager->framecount * manager->rateticks;
    if (now < target) {
        emscripten_sleep(static_cast<unsigned>(std::lround(target - now)));
    } else {
        manager->framecount = 0;
        manager->baseticks = now;
        emscripten_sleep(0);
    }
    const double woke = emscripten_get_now();
    const auto passed = static_cast<Uint32>(woke - manager->lastticks);
    manager->lastticks = woke;
    return passed;
}

// ---------------------------------------------------------------------------
// The screen

SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
int __real_SDL_FillRect(SDL_Surface* dst, SDL_Rect* rect, Uint32 color);
int __real_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);

SDL_Surface* __wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    SDL_Surface* screen = __real_SDL_SetVideoMode(width, height, bpp, flags);
    if (screen == nullptr) return nullptr;
    web_start_screen(screen);
    __real_SDL_FillRect(screen, nullptr, screen->format->Amask);
    return screen;
}

int __wrap_SDL_Flip(SDL_Surface* screen) {
    if (screen != nullptr && screen == SDL_GetVideoSurface()) {
        // What the game says names the touch buttons while the page shows them.
        input_set_touch(web_present(screen, crosshair_x, crosshair_y, pause_take_shown() ? 1 : 0) != 0);
        crosshair_x = crosshair_y = -1;
    }
    return 0;
}

int __wrap_SDL_FillRect(SDL_Surface* dst, SDL_Rect* rect, Uint32 color) {
    if (dst != nullptr && dst == SDL_GetVideoSurface()) color |= dst->format->Amask;
    return __real_SDL_FillRect(dst, rect, color);
}

SDL_Surface* __real_SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 rmask, Uint32 gmask,
                                         Uint32 bmask, Uint32 amask);

SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 rmask, Uint32 gmask,
                                         Uint32 bmask, Uint32 amask) {
    web_offer_readable_canvas();
    return __real_SDL_CreateRGBSurface(flags, width, height, depth, rmask, gmask, bmask, amask);
}

int __wrap_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    if (src == nullptr || dst == nullptr) return -1;
    if (dst == SDL_GetVideoSurface()) return __real_SDL_UpperBlit(src, srcrect, dst, dstrect);
    // SDL's rules: the source rectangle (all of the source without one),
    // placed at the destination rectangle's corner, both clipped.
    int sx = 0, sy = 0, w = src->w, h = src->h;
    if (srcrect != nullptr) {
        sx = srcrect->x;
        sy = srcrect->y;
        w = srcrect->w;
        h = srcrect->h;
    }
    int dx = dstrect != nullptr ? dstrect->x : 0;
    int dy = dstrect != nullptr ? dstrect->y : 0;
    // clang-format off
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    // clang-format on
    if (sx + w > src->w) w = src->w - sx;
    if (sy + h > src->h) h = src->h - sy;
    if (dx + w > dst->w) w = dst->w - dx;
    if (dy + h > dst->h) h = dst->h - dy;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (dstrect != nullptr) *dstrect = SDL_Rect{dx, dy, w, h};
    if (w > 0 && h > 0) web_blit(src, sx, sy, w, h, dst, dx, dy);
    return 0;
}

int __wrap_SDL_WM_ToggleFullScreen(SDL_Surface*) {
    web_toggle_fullscreen();
    return 1;
}

void __wrap_SDL_Quit() { SDL_AudioQuit(); }

// Emscripten's SDL_QuitSubSystem does nothing but print that on standard
// output, where the game's own lines go.
void __wrap_SDL_QuitSubSystem(Uint32) {}

// Emscripten's fsync writes a whole IndexedDB file system back and waits for
// it (an ASYNCIFY sleep), and a program whose last wait was woken that way
// ends without its exit (3.1.6 exits only after a timer's wake): the page
// would never hear that the game ended. The player's data directory is
// written back after each rename into it instead (web/persist.js), so here
// fsync only checks the descriptor.
int __wrap_fsync(int fd) { return fcntl(fd, F_GETFD) < 0 ? -1 : 0; }

}  // extern "C"

// ---------------------------------------------------------------------------
// Events

namespace {

// Keys held now, to tell the browser's repeats from presses.
constexpr int MAX_HELD_KEYS = 32;
SDL_Keycode held_keys[MAX_HELD_KEYS];
int nheld = 0;

// Returns false when the key was already down: a repeat.
bool key_goes_down(SDL_Keycode key) {
    for (int i = 0; i < nheld; ++i)
        if (held_keys[i] == key) return false;
    if (nheld < MAX_HELD_KEYS) held_keys[nheld++] = key;
    return true;
}

void key_goes_up(SDL_Keycode key) {
    for (int i = 0; i < nheld; ++i) {
        if (held_keys[i] == key) {
            held_keys[i] = held_keys[--nheld];
            return;
        }
    }
}

// Translated events waiting to be delivered (one browser event gives at
// most one, so the queue never holds more than one at a time).
constexpr int QUEUE_SIZE = 8;
SDL_Event queue[QUEUE_SIZE];
int queue_first = 0;
int queue_count = 0;

void deliver(const SDL_Event& event) {
    if (queue_count == QUEUE_SIZE) return;
    queue[(queue_first + queue_count) % QUEUE_SIZE] = event;
    ++queue_count;
}

void deliver_active(Uint8 gain, Uint8 state) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.active.type = SDL_ACTIVEEVENT;
    event.active.gain = gain;
    event.active.state = state;
    deliver(event);
}

// Emscripten's SDL has no symbol for the browser's Pause key (key code 19)
// and passes the code on as it is.
constexpr SDL_Keycode BROWSER_PAUSE = 19;

SDL_Event desktop_key(const SDL_Event& raw) {
    SDL_Event event = raw;
    if (raw.key.keysym.sym == BROWSER_PAUSE) {
        event.key.keysym.sym = SDLK_PAUSE;
        event.key.keysym.scancode = SDL_SCANCODE_PAUSE;
    }
    return event;
}

void translate(const SDL_Event& raw) {
    switch (raw.type) {
    case SDL_KEYDOWN:
        if (key_goes_down(raw.key.keysym.sym)) deliver(desktop_key(raw));
        return;
    case SDL_KEYUP:
        key_goes_up(raw.key.keysym.sym);
        deliver(desktop_key(raw));
        return;
    case SDL_WINDOWEVENT:
        switch (raw.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: deliver_active(1, SDL_APPINPUTFOCUS); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: deliver_active(0, SDL_APPINPUTFOCUS); return;
        case SDL_WINDOWEVENT_SHOWN: deliver_active(1, SDL_APPACTIVE); return;
        case SDL_WINDOWEVENT_HIDDEN: deliver_active(0, SDL_APPACTIVE); return;
        default: return;
        }
    default: deliver(raw); return;
    }
}

// Touch inputs come as the buttons of a console joystick numbered beyond any
// pad's, which the pad layer passes on unchanged.
constexpr Uint8 TOUCH_PAD = 200;
constexpr SDL_Keycode TOUCH_KEYS[] = {SDLK_UP, SDLK_DOWN, SDLK_a, SDLK_ESCAPE, SDLK_PAUSE,
                                      SDLK_m,  SDLK_F1,   SDLK_o, SDLK_r};

bool deliver_touch() {
    const int input = web_take_touch();
    if (input < 0) return false;
    const bool down = (input >> 16) != 0;
    const int kind = (input >> 8) & 255;
    const int code = input & 255;
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    if (kind == 0) {
        event.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.which = TOUCH_PAD;
        event.jbutton.button = static_cast<Uint8>(code);
        event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    } else if (code < static_cast<int>(sizeof TOUCH_KEYS / sizeof TOUCH_KEYS[0])) {
        event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = TOUCH_KEYS[code];
        if (TOUCH_KEYS[code] == SDLK_PAUSE) event.key.keysym.scancode = SDL_SCANCODE_PAUSE;
    } else {
        return true;  // nothing the game knows; look for the next one
    }
    deliver(event);
    return true;
}

constexpr int MAX_PADS = 8;

// Looks for pads 15 times a second (called once a frame). Emscripten's
// SDL_NumJoysticks counts the browser's pad slots, empty ones too (4 in
// Chromium); opening an empty one fails at once.
constexpr int PAD_LOOK_EVERY = 4;
int pad_look_countdown = 0;

void open_new_pads() {
    if (--pad_look_countdown > 0) return;
    pad_look_countdown = PAD_LOOK_EVERY;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n && i < MAX_PADS; ++i)
        if (!SDL_JoystickOpened(i)) SDL_JoystickOpen(i);
}

}  // namespace

extern "C" {

// A pad in the browser's standard layout goes by the name the game's pad
// table knows that layout by; others keep the browser's name for them.
const char* __real_SDL_JoystickName(int device_index);

const char* __wrap_SDL_JoystickName(int device_index) {
    if (web_pad_is_standard(device_index)) return "Browser standard gamepad";
    return __real_SDL_JoystickName(device_index);
}

int __real_SDL_PollEvent(SDL_Event* event);

int __wrap_SDL_PollEvent(SDL_Event* event) {
    if (event == nullptr) return queue_count > 0 ? 1 : __real_SDL_PollEvent(nullptr);
    for (;;) {
        if (queue_count > 0) {
            *event = queue[queue_first];
            queue_first = (queue_first + 1) % QUEUE_SIZE;
            --queue_count;
            return 1;
        }
        if (deliver_touch()) continue;
        SDL_Event raw;
        if (!__real_SDL_PollEvent(&raw)) {
            open_new_pads();
            return 0;
        }
        translate(raw);
    }
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The end of the game

void shutdown_before_video() {}
void shutdown_watch_display() {}
bool take_stop_request() { return false; }
