// SPDX-License-Identifier: MIT
// The player's settings, kept as lines of the best scores' file: the
// window's scale and fullscreen, the volume, and the keys of every control.
//
//     scale 3             the window 3 times 320 x 240 (0: fit the screen)
//     fullscreen 1
//     volume 7            0 to 10: the sound effects
//     music 7             0 (off) to 10; without the line, 7
//     key fire k          k fires too (it no longer does what it did)
//     unbind fire a       a no longer fires
//
// Key names are SDL's (SDL_GetKeyName): "k", "space", "left shift", "up",
// "f11", "-". A line that cannot be used is named on standard error with its
// line number and ignored; the rest are used, and every line is kept in the
// file as the player wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "best_scores.h"

// What a key does. The first ones are the console's own controls, which
// reach the game as the console's keys; the others are the desktop's.
enum class Action : uint8_t {
    NONE,
    UP,
    DOWN,
    LEFT,
    RIGHT,
    FIRE,
    FAST,
    QUIT,
    SELECT,
    PAUSE,
    FULLSCREEN,
    MUTE,
    QUIETER,
    LOUDER,
    HELP,
    OPTIONS,
    RECORDS,
    COUNT
};

constexpr int VOLUME_MAX = 10;
constexpr int MUSIC_DEFAULT = 7;
constexpr int SCALE_MAX = 16;
constexpr int MAX_BINDINGS = 96;

struct KeyBinding {
    SDLKey key;
    Action action;
};

struct Settings {
    int scale = 0;  // 0: not chosen
    bool fullscreen = false;
    int volume = VOLUME_MAX;
    int music = MUSIC_DEFAULT;
    KeyBinding keys[MAX_BINDINGS] = {};
    int nkeys = 0;
};

// The defaults: no scale chosen, windowed, full volume, the keys of the
// README's table.
void settings_defaults(Settings& settings);

// What the key does; NONE when nothing. Allocates nothing.
Action key_action(const Settings& settings, SDLKey key);
// The console's key of one of its controls, the one the game's loops read
// (fire is a, fast z, quit Escape); SDLK_UNKNOWN for the desktop's.
SDLKey console_key(Action action);
// The key the front end's screens are opened by when bound to them (help
// F1, options o, records r); SDLK_UNKNOWN for the other actions.
SDLKey front_key(Action action);

// The action's name in the file ("fire", "louder"), and back (NONE when
// unknown).
const char* action_name(Action action);
Action action_by_name(const std::string& name);

// SDL's name of a key, and the key of a name (any case); false when no key
// has that name.
std::string key_name(SDLKey key);
bool key_by_name(const std::string& name, SDLKey& key);

// True when the line's first field is a settings keyword (the best scores'
// reader keeps such lines for this module).
bool is_settings_line(const char* start, const char* end);

// Applies one line to settings. False, with the reason in why, when the
// line cannot be used; settings are then as they were.
bool settings_apply_line(Settings& settings, const std::string& line, std::string& why);

// Defaults, then every line in order. Each bad line is told on standard
// error as "volley: ORIGIN line N: LINE: why; ignored". Returns the number
// of bad lines.
int settings_read(Settings& settings, const std::vector<SettingLine>& lines, const char* origin);

// The line of a keyword that holds one number ("volume 7") set to value:
// the first such line is replaced, later ones are dropped, and a missing one
// is added at the end.
void settings_set_value(std::vector<SettingLine>& lines, const char* keyword, int value);

// The settings of this run, read by records_open.
const Settings& current_settings();
void settings_start(const std::vector<SettingLine>& lines, const char* origin);
// Changes this run's setting and keeps it for the next run (saved at once).
void settings_keep_fullscreen(bool fullscreen);
void settings_keep_volume(int volume);
void settings_keep_scale(int scale);
// Binds key to the action alone (its other keys let go), kept as the lines
// "unbind ACTION" and "key ACTION KEY". Returns what the key did before
// (NONE when nothing, or the action itself).
Action settings_keep_key(Action action, SDLKey key);
// The music's volume (0 to 10, 0 off), for the options screen: heard at
// once and kept.
void settings_keep_music(int music);
