// SPDX-License-Identifier: MIT
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "level_records.h"
#include "music.h"
#include "sound.h"
#include "text_fields.h"

namespace {

const char* const ACTION_NAMES[static_cast<int>(Action::COUNT)] = {
    "",      "up",         "down", "left",    "right",  "fire", "fast",    "quit",    "select",
    "pause", "fullscreen", "mute", "quieter", "louder", "help", "options", "records",
};

// Keys whose SDL name is more than one character; a one-character name is
// the key's own character. The same names on the desktop and in the page
// (whose SDL knows no names), checked against the desktop's SDL by the tests.
struct NamedKey {
    SDLKey key;
    const char* name;
};
// clang-format off
const NamedKey NAMED_KEYS[] = {
    {SDLK_BACKSPACE, "backspace"}, {SDLK_TAB, "tab"}, {SDLK_RETURN, "return"}, {SDLK_PAUSE, "pause"},
    {SDLK_ESCAPE, "escape"}, {SDLK_SPACE, "space"}, {SDLK_DELETE, "delete"}, {SDLK_INSERT, "insert"},
    {SDLK_HOME, "home"}, {SDLK_END, "end"}, {SDLK_PAGEUP, "page up"}, {SDLK_PAGEDOWN, "page down"},
    {SDLK_UP, "up"}, {SDLK_DOWN, "down"}, {SDLK_RIGHT, "right"}, {SDLK_LEFT, "left"},
    {SDLK_F1, "f1"}, {SDLK_F2, "f2"}, {SDLK_F3, "f3"}, {SDLK_F4, "f4"}, {SDLK_F5, "f5"}, {SDLK_F6, "f6"},
    {SDLK_F7, "f7"}, {SDLK_F8, "f8"}, {SDLK_F9, "f9"}, {SDLK_F10, "f10"}, {SDLK_F11, "f11"}, {SDLK_F12, "f12"},
    {SDLK_LSHIFT, "left shift"}, {SDLK_RSHIFT, "right shift"}, {SDLK_LCTRL, "left ctrl"},
    {SDLK_RCTRL, "right ctrl"}, {SDLK_LALT, "left alt"}, {SDLK_RALT, "right alt"}, {SDLK_CAPSLOCK, "caps lock"},
    {SDLK_KP_ENTER, "enter"}, {SDLK_KP_MINUS, "[-]"}, {SDLK_KP_PLUS, "[+]"},
};
// clang-format on

}  // namespace

SDLKey console_key(Action action) {
    switch (action) {
    case Action::UP: return SDLK_UP;
    case Action::DOWN: return SDLK_DOWN;
    case Action::LEFT: return SDLK_LEFT;
    case Action::RIGHT: return SDLK_RIGHT;
    case Action::FIRE: return SDLK_a;
    case Action::FAST: return SDLK_z;
    case Action::QUIT: return SDLK_ESCAPE;
    default: return SDLK_UNKNOWN;
    }
}

SDLKey front_key(Action action) {
    switch (action) {
    case Action::HELP: return SDLK_F1;
    case Action::OPTIONS: return SDLK_o;
    case Action::RECORDS: return SDLK_r;
    default: return SDLK_UNKNOWN;
    }
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The line's first field and what follows it, blanks trimmed.
void split(const std::string& line, std::string& keyword, std::string& rest) {
    std::size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !blank(line[j])) ++j;
    keyword = line.substr(i, j - i);
    while (j < line.size() && blank(line[j])) ++j;
    std::size_t end = line.size();
    while (end > j && blank(line[end - 1])) --end;
    rest = line.substr(j, end - j);
}

// A whole number within lo..hi, digits only.
bool parse_int(const std::string& text, int lo, int hi, int& value) {
    uint64_t v = 0;
    if (!parse_decimal(text, 6, static_cast<uint64_t>(hi), v) || v < static_cast<uint64_t>(lo)) return false;
    value = static_cast<int>(v);
    return true;
}

void remove_binding(Settings& s, int i) {
    for (int k = i + 1; k < s.nkeys; ++k) s.keys[k - 1] = s.keys[k];
    --s.nkeys;
}

// A key does one thing: binding it takes it from whatever it did.
bool bind(Settings& s, SDLKey key, Action action) {
    for (int i = 0; i < s.nkeys; ++i) {
        if (s.keys[i].key == key) {
            s.keys[i].action = action;
            return true;
        }
    }
    if (s.nkeys >= MAX_BINDINGS) return false;
    s.keys[s.nkeys++] = KeyBinding{key, action};
    return true;
}

// An action with its key: "fire k", "fast left shift".
bool action_and_key(const std::string& rest, Action& action, SDLKey& key, bool key_needed, std::string& why) {
    std::string name, key_text;
    split(rest, name, key_text);
    action = action_by_name(lower(name));
    if (action == Action::NONE) {
        why = name.empty() ? "no control named" : "no control called \"" + name + "\"";
        return false;
    }
    if (key_text.empty()) {
        if (!key_needed) return true;
        why = "no key named";
        return false;
    }
    if (!key_by_name(key_text, key)) {
        why = "no key called \"" + key_text + "\"";
        return false;
    }
    return true;
}

Settings defaults() {
    Settings s;
    settings_defaults(s);
    return s;
}

// Before records_open has read them (the tests' own loops), the defaults.
Settings current = defaults();
std::vector<SettingLine> current_lines;

}  // namespace

void settings_defaults(Settings& s) {
    s = Settings{};
    // clang-format off
    const KeyBinding defaults[] = {
        {SDLK_UP, Action::UP}, {SDLK_DOWN, Action::DOWN}, {SDLK_LEFT, Action::LEFT}, {SDLK_RIGHT, Action::RIGHT},
        {SDLK_a, Action::FIRE}, {SDLK_SPACE, Action::FIRE},
        {SDLK_z, Action::FAST}, {SDLK_LSHIFT, Action::FAST}, {SDLK_RSHIFT, Action::FAST},
        {SDLK_q, Action::QUIT}, {SDLK_ESCAPE, Action::QUIT},
        {SDLK_RETURN, Action::SELECT}, {SDLK_KP_ENTER, Action::SELECT},
        {SDLK_p, Action::PAUSE}, {SDLK_PAUSE, Action::PAUSE},
        {SDLK_F11, Action::FULLSCREEN}, {SDLK_m, Action::MUTE},
        {SDLK_MINUS, Action::QUIETER}, {SDLK_EQUALS, Action::LOUDER},
        {SDLK_F1, Action::HELP}, {SDLK_h, Action::HELP}, {SDLK_o, Action::OPTIONS}, {SDLK_r, Action::RECORDS},
    };
    // clang-format on
    for (const KeyBinding& b : defaults) s.keys[s.nkeys++] = b;
}

Action key_action(const Settings& s, SDLKey key) {
    for (int i = 0; i < s.nkeys; ++i)
        if (s.keys[i].key == key) return s.keys[i].action;
    return Action::NONE;
}

const char* action_name(Action action) {
    const int i = static_cast<int>(action);
    return i > 0 && i < static_cast<int>(Action::COUNT) ? ACTION_NAMES[i] : "";
}

Action action_by_name(const std::string& name) {
    for (int i = 1; i < static_cast<int>(Action::COUNT); ++i)
        if (name == ACTION_NAMES[i]) return static_cast<Action>(i);
    return Action::NONE;
}

std::string key_name(SDLKey key) {
    for (const NamedKey& k : NAMED_KEYS)
        if (k.key == key) return k.name;
    if (key > ' ' && key < 127) return std::string(1, static_cast<char>(key));
#ifndef __EMSCRIPTEN__
    if (const char* name = SDL_GetKeyName(key)) return name;
#endif
    return "unknown key";
}

bool key_by_name(const std::string& name, SDLKey& key) {
    const std::string wanted = lower(name);
    if (wanted.empty()) return false;
    for (const NamedKey& k : NAMED_KEYS) {
        if (wanted == k.name) {
            key = k.key;
            return true;
        }
    }
    if (wanted.size() == 1 && wanted[0] > ' ' && wanted[0] < 127) {
        // Printable characters are their own key codes; letters the lower case.
        key = static_cast<SDLKey>(wanted[0]);
        return true;
    }
#ifndef __EMSCRIPTEN__
    // The rest of what the desktop's SDL names ("print screen", "[5]", ...).
    for (int k = SDLK_FIRST + 1; k < SDLK_LAST; ++k) {
        const char* n = SDL_GetKeyName(static_cast<SDLKey>(k));
        if (n != nullptr && wanted == lower(n) && wanted != "unknown key") {
            key = static_cast<SDLKey>(k);
            return true;
        }
    }
#endif
    return false;
}

bool is_settings_line(const char* start, const char* end) {
    while (start < end && blank(*start)) ++start;
    const char* p = start;
    while (p < end && !blank(*p)) ++p;
    const std::string keyword(start, static_cast<std::size_t>(p - start));
    return keyword == "scale" || keyword == "fullscreen" || keyword == "volume" || keyword == "music" ||
           keyword == "key" || keyword == "unbind";
}

bool settings_apply_line(Settings& s, const std::string& line, std::string& why) {
    std::string keyword, rest;
    split(line, keyword, rest);
    if (keyword == "scale") {
        if (parse_int(rest, 0, SCALE_MAX, s.scale)) return true;
        why = "the scale is a whole number from 0 (fit the screen) to " + std::to_string(SCALE_MAX);
        return false;
    }
    if (keyword == "fullscreen") {
        int v = 0;
        if (parse_int(rest, 0, 1, v)) {
            s.fullscreen = v == 1;
            return true;
        }
        why = "fullscreen is 0 or 1";
        return false;
    }
    if (keyword == "volume") {
        if (parse_int(rest, 0, VOLUME_MAX, s.volume)) return true;
        why = "the volume is a whole number from 0 to " + std::to_string(VOLUME_MAX);
        return false;
    }
    if (keyword == "music") {
        if (parse_int(rest, 0, VOLUME_MAX, s.music)) return true;
        why = "the music's volume is a whole number from 0 (off) to " + std::to_string(VOLUME_MAX);
        return false;
    }
    Action action = Action::NONE;
    SDLKey key = SDLK_UNKNOWN;
    if (keyword == "key") {
        if (!action_and_key(rest, action, key, true, why)) return false;
        if (bind(s, key, action)) return true;
        why = "too many keys bound";
        return false;
    }
    if (keyword == "unbind") {
        if (!action_and_key(rest, action, key, false, why)) return false;
        // Without a key name: every key of the control.
        const bool all = key == SDLK_UNKNOWN;
        for (int i = s.nkeys - 1; i >= 0; --i)
            if (s.keys[i].action == action && (all || s.keys[i].key == key)) remove_binding(s, i);
        return true;
    }
    why = "not a setting";
    return false;
}

int settings_read(Settings& s, const std::vector<SettingLine>& lines, const char* origin) {
    settings_defaults(s);
    // Each kind of problem is told once, at its first line, with how many
    // more lines have it: a file of thousands of bad lines gives a few.
    struct Problem {
        const SettingLine* first;
        std::string why;
        int more;
    };
    constexpr std::size_t TOLD = 16;  // kinds told by name; the rest are counted
    std::vector<Problem> problems;
    int others = 0;
    int bad = 0;
    std::string why;
    for (const SettingLine& line : lines) {
        if (settings_apply_line(s, line.text, why)) continue;
        ++bad;
        const auto same =
            std::find_if(problems.begin(), problems.end(), [&](const Problem& p) { return p.why == why; });
        if (same != problems.end())
            ++same->more;
        else if (problems.size() < TOLD)
            problems.push_back(Problem{&line, why, 0});
        else
            ++others;
    }
    for (const Problem& p : problems) {
        std::string more;
        if (p.more > 0)
            more = " (and " + std::to_string(p.more) + " more line" + (p.more == 1 ? "" : "s") + " like it)";
        std::fprintf(stderr, "volley: %s line %d: \"%s\": %s; ignored%s\n", origin, p.first->number,
                     p.first->text.c_str(), p.why.c_str(), more.c_str());
    }
    if (others > 0)
        std::fprintf(stderr, "volley: %s: %d more line%s not understood as settings; ignored\n", origin, others,
                     others == 1 ? "" : "s");
    return bad;
}

void settings_set_value(std::vector<SettingLine>& lines, const char* keyword, int value) {
    const std::string text = std::string(keyword) + " " + std::to_string(value);
    bool done = false;
    for (std::size_t i = 0; i < lines.size();) {
        std::string k, rest;
        split(lines[i].text, k, rest);
        if (k != keyword) {
            ++i;
        } else if (!done) {
            lines[i].text = text;
            done = true;
            ++i;
        } else {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!done) lines.push_back(SettingLine{0, text});
}

const Settings& current_settings() { return current; }

void settings_start(const std::vector<SettingLine>& lines, const char* origin) {
    current_lines = lines;
    settings_read(current, current_lines, origin);
    sound_set_volume(current.volume);
    music_set_volume(current.music);
}

void settings_keep_fullscreen(bool fullscreen) {
    current.fullscreen = fullscreen;
    settings_set_value(current_lines, "fullscreen", fullscreen ? 1 : 0);
    records_keep_settings(current_lines);
}

void settings_keep_volume(int volume) {
    current.volume = volume;
    settings_set_value(current_lines, "volume", volume);
    records_keep_settings(current_lines);
}

void settings_keep_scale(int scale) {
    current.scale = scale;
    settings_set_value(current_lines, "scale", scale);
    records_keep_settings(current_lines);
}

Action settings_keep_key(Action action, SDLKey key) {
    const Action before = key_action(current, key);
    const std::string name = action_name(action);
    std::string why;
    const std::string unbind = "unbind " + name, bind_line = "key " + name + " " + key_name(key);
    // The lines say it as the player would; they are applied as read.
    Settings changed = current;
    if (!settings_apply_line(changed, unbind, why) || !settings_apply_line(changed, bind_line, why)) {
        std::fprintf(stderr, "volley: the key %s cannot be kept for %s: %s\n", key_name(key).c_str(), name.c_str(),
                     why.c_str());
        return before;
    }
    current = changed;
    current_lines.push_back(SettingLine{0, unbind});
    current_lines.push_back(SettingLine{0, bind_line});
    records_keep_settings(current_lines);
    return before;
}

void settings_keep_music(int music) {
    current.music = std::clamp(music, 0, VOLUME_MAX);
    music_set_volume(current.music);
    settings_set_value(current_lines, "music", current.music);
    records_keep_settings(current_lines);
}
