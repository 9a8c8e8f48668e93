// SPDX-License-Identifier: MIT
#include "front_end.h"

#include <string>

#include "attract_mode.h"
#include "console/frames.h"
#include "console/level.h"
#include "front_kit.h"
#include "help_screen.h"
#include "input_kind.h"
#include "level_signs.h"
#include "options_screen.h"
#include "records_screen.h"
#include "settings.h"

namespace {

bool main_shown = false;
uint32_t idle_frames = 0;
std::string data_dir;

// The first key bound to an action, as the hints name it.
std::string first_key(Action action) {
    const Settings& s = current_settings();
    for (int i = 0; i < s.nkeys; ++i)
        if (s.keys[i].action == action) return key_name(s.keys[i].key);
    return "";
}

// Made when the main menu opens (its keys may have changed meanwhile), one
// line for each input (in InputKind's order), so that its frames only draw.
char hints[3][96] = {};

void make_hints() {
    std::string keys;
    const std::pair<Action, const char*> shown[] = {
        {Action::HELP, "help"}, {Action::OPTIONS, "options"}, {Action::RECORDS, "records"}};
    for (const auto& [action, what] : shown) {
        const std::string key = first_key(action);
        if (key.empty()) continue;
        if (!keys.empty()) keys += "   ";
        keys += key + " " + what;
    }
    const std::string lines[3] = {keys, "start help   b options   right records",
                                  "help, options, records: the buttons beside"};
    for (int i = 0; i < 3; ++i) {
        const std::size_t n = lines[i].copy(hints[i], sizeof hints[i] - 1);
        hints[i][n] = '\0';
    }
}

// A window closed in a screen closes it in the menu too, as the menu's own
// close would.
void pass_window_close() {
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
}

}  // namespace

void front_main_menu(bool shown) {
    main_shown = shown;
    idle_frames = 0;
    if (shown) make_hints();
}

void front_data_dir(const char* prefix) { data_dir = prefix != nullptr ? prefix : ""; }

bool front_menu_event(SDL_Surface* screen, const SDL_Event& event, int64_t& away_us) {
    away_us = 0;
    if (note_input(event)) idle_frames = 0;
    const FrontInput in = front_input(event, main_shown ? InputPlace::main_menu : InputPlace::menu);
    switch (in) {
    case FrontInput::help: away_us = show_help(screen); break;
    case FrontInput::options: away_us = show_options(screen); break;
    case FrontInput::records:
        if (!main_shown) return false;
        away_us = show_records(screen, data_dir.c_str());
        break;
    default: return false;
    }
    if (window_close_requested()) pass_window_close();
    return true;
}

int64_t front_menu_idle(SDL_Surface* screen) {
    if (!main_shown || ++idle_frames < ATTRACT_IDLE_FRAMES) return 0;
    idle_frames = 0;
    const int64_t since = clock_us();
    run_attract(screen, data_dir.c_str());
    if (window_close_requested()) pass_window_close();
    return clock_us() - since;
}

void front_menu_draw(SDL_Surface* screen) {
    if (main_shown) {
        // In the menu's own greys: nothing of another colour over it.
        front_heading(screen, 8, 24, "volley", INK_DARK);
        front_text_centred(screen, 160, 226, 7, hints[static_cast<int>(input_in_use())], INK_GREY);
    }
    signs_menu_draw(screen);
}
