// SPDX-License-Identifier: MIT
#include "attract_mode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

#include "console/level.h"
#include "console/menu.h"
#include "front_kit.h"
#include "hud.h"
#include "level_records.h"
#include "replay.h"
#include "replay_modes.h"

namespace {

int par_run_file(const struct dirent* entry) {
    const std::string name = entry->d_name;
    const std::string ending = ".replay";
    return name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0 ? 1 : 0;
}

// Takes every pending event; true when one was the player's (or the
// window's close, which is noted).
bool input_came() {
    bool came = false;
    SDL_Event event;
    while (poll_event(&event)) {
        if (event.type == SDL_QUIT) {
            note_window_close();
            came = true;
        } else if (note_input(event)) {
            came = true;
        }
    }
    return came;
}

enum class Ended : uint8_t { played, stopped, unreadable };

Ended play_one(SDL_Surface* screen, const std::string& file, const char* prefix) {
    Replay replay;
    Level level{};
    std::string found, error;
    if (load_replay(file.c_str(), prefix, replay, level, found, error) != 0) {
        std::fprintf(stderr, "volley: demo: %s: %s\n", file.c_str(), error.c_str());
        free_level(level);
        return Ended::unreadable;
    }
    records_level(found.c_str());
    records_attempt();
    hud_caption(attract_caption(replay.level).c_str());
    replay_play(replay);
    // The inputs are looked at before the level loop's own look, which then
    // finds none: the one that stops the demo does nothing else.
    const RunPlayed played = play_loaded_run(screen, level, input_came);
    bool stopped = played == RunPlayed::stopped;
    // Taken by the level loop all the same (it came between the two looks):
    // the watcher's quit.
    if (!replay_playback_result().finished && played == RunPlayed::through) stopped = true;
    replay_stop();
    hud_caption(nullptr);
    free_level(level);
    SDL_FillRect(screen, nullptr, 0);
    return stopped ? Ended::stopped : Ended::played;
}

}  // namespace

std::vector<std::string> attract_runs(const char* prefix) {
    std::vector<std::string> names;
    const std::string dir = std::string(prefix) + "par/";
    // A data directory without par runs has no demo; that is no error (and
    // the scan's own message is not for the player).
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return names;
    if (list_data_files(dir.c_str(), par_run_file, names) != 0) return names;
    for (std::string& name : names) name.insert(0, dir);
    return names;
}

std::string attract_caption(const std::string& level) {
    std::string name = level.rfind("level_", 0) == 0 ? level.substr(6) : level;
    std::replace(name.begin(), name.end(), '_', ' ');
    return "DEMO " + name;
}

bool run_attract(SDL_Surface* screen, const char* prefix) {
    for (const std::string& file : attract_runs(prefix))
        if (play_one(screen, file, prefix) == Ended::stopped) return true;
    return false;
}
