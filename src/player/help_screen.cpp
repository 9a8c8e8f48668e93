// SPDX-License-Identifier: MIT
#include "help_screen.h"

#include "settings.h"

namespace {

// The keys bound to an action, as the settings name them: "a, space".
std::string keys_of(const Settings& s, Action action) {
    std::string keys;
    for (int i = 0; i < s.nkeys; ++i) {
        if (s.keys[i].action != action) continue;
        if (!keys.empty()) keys += ", ";
        keys += key_name(s.keys[i].key);
    }
    return keys.empty() ? "(no key)" : keys;
}

std::string row(const std::string& keys, const char* what) { return keys + " > " + what; }

void scoring(std::vector<std::string>& lines) {
    lines.push_back("=scoring");
    lines.push_back("lock on to several targets, then let go:");
    lines.push_back("a volley of n targets scores n x n (4 at once: 16)");
    lines.push_back("a target that passes the camera is lost");
    lines.push_back("reach the level's score before its time runs out");
}

struct Help {
    std::vector<std::string> lines;
};

bool help_input(void*, FrontInput in, const SDL_Event&) {
    return !(in == FrontInput::back || in == FrontInput::help || in == FrontInput::select);
}

void help_draw(SDL_Surface* screen, void* state) {
    const Help& help = *static_cast<const Help*>(state);
    front_heading(screen, 6, 14, "help");
    int y = 30;
    for (const std::string& line : help.lines) {
        if (line.size() > 1 && line[0] == '=') {
            y += 3;
            front_text(screen, 12, y, 8, line.c_str() + 1, INK_WHITE);
            y += 13;
        } else {
            front_text(screen, 12, y, 6, line.c_str(), INK_PLAIN);
            y += 10;
        }
    }
    const char* const leave[] = {"esc, q or the help key: back", "back or start: back", "quit or help: back"};
    front_text_centred(screen, 160, 228, 6, leave[static_cast<int>(input_in_use())], INK_DIM);
}

}  // namespace

std::vector<std::string> help_lines(InputKind kind, const Settings& s) {
    std::vector<std::string> lines;
    lines.push_back("=controls");
    switch (kind) {
    case InputKind::KEYS:
        lines.push_back(row(keys_of(s, Action::UP) + " " + keys_of(s, Action::DOWN) + " " + keys_of(s, Action::LEFT) +
                                " " + keys_of(s, Action::RIGHT),
                            "move the crosshair, turn menus"));
        lines.push_back(row(keys_of(s, Action::FIRE), "hold to lock on, let go to fire"));
        lines.push_back(row(keys_of(s, Action::FAST), "fast crosshair"));
        lines.push_back(row(keys_of(s, Action::SELECT), "choose in menus"));
        lines.push_back(row(keys_of(s, Action::PAUSE), "pause"));
        lines.push_back(row(keys_of(s, Action::QUIT), "quit a level or a menu"));
        lines.push_back(row(keys_of(s, Action::FULLSCREEN), "fullscreen") + "   " +
                        row(keys_of(s, Action::MUTE), "mute"));
        lines.push_back(row(keys_of(s, Action::QUIETER) + " " + keys_of(s, Action::LOUDER), "volume"));
        lines.push_back(row(keys_of(s, Action::OPTIONS), "options") + "   " +
                        row(keys_of(s, Action::RECORDS), "records"));
        break;
    case InputKind::PAD:
        lines.push_back("d-pad or left stick > move the crosshair, turn menus");
        lines.push_back("a or right trigger > hold to lock on, let go to fire");
        lines.push_back("a > choose in menus    b > fast crosshair");
        lines.push_back("start > pause a level    back > quit it");
        lines.push_back("on the main menu: start > help");
        lines.push_back("b > options    right > records");
        break;
    case InputKind::TOUCH:
        lines.push_back("stick > move the crosshair (at its rim: fast)");
        lines.push_back("fire > hold to lock on, let go to fire");
        lines.push_back("menus: swipe, or tap above or below, to turn");
        lines.push_back("tap the middle item to choose");
        lines.push_back("pause, quit, sound: the buttons beside");
        lines.push_back("help, options, records: the buttons beside");
        break;
    }
    scoring(lines);
    return lines;
}

int64_t show_help(SDL_Surface* screen) {
    Help help{help_lines(input_in_use(), current_settings())};
    return run_front_screen(screen, FrontScreen{&help, help_input, help_draw});
}
