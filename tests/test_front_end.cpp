// SPDX-License-Identifier: MIT
// The front end's screens: their inputs, the keys that open them, the
// options kept in the settings, the records' rows.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "desktop/desktop_keys.h"
#include "player/best_scores.h"
#include "player/front_kit.h"
#include "player/help_screen.h"
#include "player/level_records.h"
#include "player/settings.h"
#include "support.h"

namespace {

SDL_Event key_event(SDLKey key, Uint8 which = 0) {
    SDL_Event e{};
    e.type = e.key.type = SDL_KEYDOWN;
    e.key.which = which;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event button_event(int button, Uint8 which = 0) {
    SDL_Event e{};
    e.type = e.jbutton.type = SDL_JOYBUTTONDOWN;
    e.jbutton.which = which;
    e.jbutton.button = static_cast<Uint8>(button);
    return e;
}

// The keys as the loops see them: through the player's bindings first.
SDL_Event bound(SDLKey key) {
    SDL_Event e = key_event(key);
    EXPECT_TRUE(desktop_key_filter(e)) << key_name(key);
    return e;
}

}  // namespace

TEST(FrontInputs, KeysAndButtonsOfTheScreens) {
    struct Case {
        SDL_Event event;
        InputPlace where;
        FrontInput in;
        InputKind kind;
    };
    const Case cases[] = {
        {bound(SDLK_F1), InputPlace::main_menu, FrontInput::help, InputKind::keyboard},
        {bound(SDLK_h), InputPlace::menu, FrontInput::help, InputKind::keyboard},
        {bound(SDLK_o), InputPlace::main_menu, FrontInput::options, InputKind::keyboard},
        {bound(SDLK_r), InputPlace::main_menu, FrontInput::records, InputKind::keyboard},
        {bound(SDLK_q), InputPlace::screen, FrontInput::back, InputKind::keyboard},
        {bound(SDLK_ESCAPE), InputPlace::screen, FrontInput::back, InputKind::keyboard},
        {bound(SDLK_SPACE), InputPlace::screen, FrontInput::select, InputKind::keyboard},
        {bound(SDLK_LEFT), InputPlace::screen, FrontInput::left, InputKind::keyboard},
        // A key bound to nothing opens nothing.
        {bound(SDLK_b), InputPlace::main_menu, FrontInput::none, InputKind::keyboard},
        // A pad's Start reaches the loops as the Pause key, a keyboard's as p.
        {key_event(SDLK_PAUSE), InputPlace::main_menu, FrontInput::help, InputKind::pad},
        {bound(SDLK_p), InputPlace::main_menu, FrontInput::none, InputKind::keyboard},
        {button_event(11), InputPlace::main_menu, FrontInput::options, InputKind::pad},
        {button_event(6), InputPlace::main_menu, FrontInput::records, InputKind::pad},
        {button_event(6), InputPlace::screen, FrontInput::right, InputKind::pad},
        {button_event(6), InputPlace::menu, FrontInput::right, InputKind::pad},
        {button_event(14), InputPlace::screen, FrontInput::back, InputKind::pad},
        {button_event(8), InputPlace::screen, FrontInput::none, InputKind::pad},
        {button_event(12), InputPlace::screen, FrontInput::select, InputKind::pad},
        {key_event(SDLK_r, TOUCH_DEVICE), InputPlace::main_menu, FrontInput::records, InputKind::touch},
        {button_event(0, TOUCH_DEVICE), InputPlace::screen, FrontInput::up, InputKind::touch},
    };
    int i = 0;
    for (const Case& c : cases) {
        set_input_kind(c.kind == InputKind::keyboard ? InputKind::pad : InputKind::keyboard);
        EXPECT_TRUE(note_input(c.event)) << "case " << i;
        EXPECT_EQ(input_kind(), c.kind) << "case " << i;
        EXPECT_EQ(front_input(c.event, c.where), c.in) << "case " << i;
        ++i;
    }
    SDL_Event focus{};
    focus.type = SDL_ACTIVEEVENT;
    EXPECT_FALSE(note_input(focus)) << "a focus change is no input";
    set_input_kind(InputKind::keyboard);
}

TEST(FrontInputs, HelpNamesTheKeysAsThePlayerBoundThem) {
    Settings s;
    std::string why;
    settings_defaults(s);
    ASSERT_TRUE(settings_apply_line(s, "unbind fire", why));
    ASSERT_TRUE(settings_apply_line(s, "key fire k", why));
    const auto lines = help_lines(InputKind::keyboard, s);
    bool fire_line = false, scoring = false;
    for (const std::string& line : lines) {
        if (line.rfind("k > hold to lock on", 0) == 0) fire_line = true;
        if (line.find("n x n") != std::string::npos) scoring = true;
        EXPECT_EQ(line.find("space"), std::string::npos) << line;
    }
    EXPECT_TRUE(fire_line);
    EXPECT_TRUE(scoring);
    for (InputKind kind : {InputKind::pad, InputKind::touch}) {
        const auto other = help_lines(kind, s);
        EXPECT_NE(other, lines);
        EXPECT_NE(std::find(other.begin(), other.end(), "a target that passes the camera is lost"), other.end());
    }
}
