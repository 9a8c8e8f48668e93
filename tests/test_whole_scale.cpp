// SPDX-License-Identifier: MIT
// Whole-number scaling: when it is asked for, and that it reaches the
// renderer SDL 2 draws the window with.
#include <cstdlib>
#include <dlfcn.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop/whole_scale.h"

namespace {

TEST(WholeScale, OnlyOneAndZeroAreUnderstood) {
    struct Case {
        const char* value;
        bool asked;
        bool error;
    };
    const Case cases[] = {
        {nullptr, false, false}, {"", false, false}, {"0", false, false}, {"1", true, false},
        {"yes", false, true},    {"2", false, true}, {" 1", false, true}, {"10", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        bool error = !c.error;
        EXPECT_EQ(whole_scale_asked(c.value, error), c.asked);
        EXPECT_EQ(error, c.error);
    }
}

// The window's renderer's own flag, read through SDL 2.
bool integer_scale_set() {
    using GetWindow = void* (*)();
    using GetRenderer = void* (*)(void*);
    using GetIntegerScale = int (*)(void*);
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (sdl2 == nullptr) return false;
    const auto get_window = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow"));
    const auto get_renderer = reinterpret_cast<GetRenderer>(dlsym(sdl2, "SDL_GetRenderer"));
    const auto get_integer_scale = reinterpret_cast<GetIntegerScale>(dlsym(sdl2, "SDL_RenderGetIntegerScale"));
    void* renderer = get_window && get_renderer ? get_renderer(get_window()) : nullptr;
    const bool set = renderer != nullptr && get_integer_scale != nullptr && get_integer_scale(renderer) != 0;
    dlclose(sdl2);
    return set;
}

TEST(WholeScale, SetOnTheRendererOnlyWhenAsked) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface* screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    SDL_Flip(screen);  // the library makes its renderer here

    unsetenv("VOLLEY_WHOLE_SCALE");
    EXPECT_FALSE(apply_whole_scale());
    setenv("VOLLEY_WHOLE_SCALE", "0", 1);
    EXPECT_FALSE(apply_whole_scale());
    EXPECT_FALSE(integer_scale_set());

    setenv("VOLLEY_WHOLE_SCALE", "1", 1);
    EXPECT_TRUE(apply_whole_scale());
    EXPECT_TRUE(integer_scale_set());
    unsetenv("VOLLEY_WHOLE_SCALE");
    SDL_Quit();
}

}  // namespace
