// SPDX-License-Identifier: MIT
// Loaded into the port's game (LD_PRELOAD) by tests/port/test_port.sh: a
// pad the firmware would have, made an SDL2 virtual joystick before SDL 1.2
// starts, and played by a script counted in frames (a frame ends where the
// game's event poll comes back empty). Written in C against SDL2's oldest
// virtual joystick calls (2.0.14, bullseye's), looked up at run time.
//
// Raw controls, as the test's control folder maps them: axes 0 and 1 the
// stick, button 2 south, 3 east, 6 Select, 7 Start. An Xbox layout (what the
// game assumes without a mapping) would read none of them as fire.
//
// VOLLEY_TEST_PAD: "play" fires volleys while sweeping the stick; "quit"
// waits, then holds Select and Start together.
#define _GNU_SOURCE  // RTLD_NEXT
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { JOYSTICK_TYPE_GAMECONTROLLER = 1, INIT_JOYSTICK = 0x200 };
enum { SOUTH = 2, SELECT = 6, START = 7 };

static struct {
    int (*init_subsystem)(unsigned);
    int (*attach)(int, int, int, int);
    void* (*open)(int);
    int (*set_axis)(void*, int, short);
    int (*set_button)(void*, int, unsigned char);
    const char* (*name)(void*);
    const char* (*error)(void);
} sdl2;
static void* pad;
static unsigned long frame;

static void* need(void* lib, const char* name) {
    void* f = dlsym(lib, name);
    if (f == NULL) {
        fprintf(stderr, "scripted_pad: SDL2 has no %s\n", name);
        exit(3);
    }
    return f;
}

static void attach_pad(void) {
    if (pad != NULL) return;
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (lib == NULL) {
        fprintf(stderr, "scripted_pad: %s\n", dlerror());
        exit(3);
    }
    *(void**)&sdl2.init_subsystem = need(lib, "SDL_InitSubSystem");
    *(void**)&sdl2.attach = need(lib, "SDL_JoystickAttachVirtual");
    *(void**)&sdl2.open = need(lib, "SDL_JoystickOpen");
    *(void**)&sdl2.set_axis = need(lib, "SDL_JoystickSetVirtualAxis");
    *(void**)&sdl2.set_button = need(lib, "SDL_JoystickSetVirtualButton");
    *(void**)&sdl2.name = need(lib, "SDL_JoystickName");
    *(void**)&sdl2.error = need(lib, "SDL_GetError");
    const int index = sdl2.init_subsystem(INIT_JOYSTICK) == 0 ? sdl2.attach(JOYSTICK_TYPE_GAMECONTROLLER, 2, 12, 0) : -1;
    pad = index >= 0 ? sdl2.open(index) : NULL;
    if (pad == NULL) {
        fprintf(stderr, "scripted_pad: no virtual pad: %s\n", sdl2.error());
        exit(3);
    }
    fprintf(stderr, "scripted_pad: attached \"%s\"\n", sdl2.name(pad));
}

int SDL_Init(unsigned flags) {
    attach_pad();
    int (*real)(unsigned) = (int (*)(unsigned))dlsym(RTLD_NEXT, "SDL_Init");
    return real(flags);
}

static void play(unsigned long f) {
    // A volley every two seconds: fire held for 1.5 s, then let go; the
    // crosshair drifts a little right and back between volleys.
    const unsigned long t = f % 120;
    sdl2.set_axis(pad, 0, t >= 100 ? (short)((f / 120) % 2 ? -20000 : 20000) : 0);
    sdl2.set_button(pad, SOUTH, t >= 10 && t < 100);
}

static void quit(unsigned long f) {
    sdl2.set_button(pad, SELECT, f >= 120);
    sdl2.set_button(pad, START, f >= 125);
}

int SDL_PollEvent(void* event) {
    static int (*real)(void*);
    if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_PollEvent");
    const int got = real(event);
    if (got == 0 && pad != NULL) {
        const char* script = getenv("VOLLEY_TEST_PAD");
        if (script != NULL && strcmp(script, "quit") == 0)
            quit(frame);
        else
            play(frame);
        ++frame;
    }
    return got;
}
