// SPDX-License-Identifier: MIT
#include "replay_modes.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include <SDL_framerate.h>

#include "console/config.h"
#include "console/fixed.h"
#include "console/level.h"
#include "console/main.h"
#include "console/text.h"
#include "desktop/data_paths.h"
#include "level_records.h"
#include "level_signs.h"
#include "music.h"
#include "pause_screen.h"
#include "replay.h"
#include "sound.h"
#include "vector_text.h"

namespace {

bool regular_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int usage() {
    std::fputs("usage: volley -p REPLAY [DIR] | -v REPLAY...\n", stderr);
    return USAGE_STATUS;
}

std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

}  // namespace

int load_replay(const char* file, const char* dir, Replay& replay, Level& level, std::string& found,
                std::string& error) {
    ReplaySource source;
    if (!replay_open(source, file, error)) return 2;
    if (!replay_read_header(source, replay, error)) {
        replay_close(source);
        return 2;
    }
    std::string base = dir != nullptr ? data_prefix(dir) : default_data_dir();
    if (!base.empty() && base.back() != '/') base += '/';
    const std::string places[2] = {replay.path, base + replay.level};
    found.clear();
    for (const std::string& place : places)
        if (found.empty() && regular_file(place)) found = place;
    if (found.empty()) {
        error = "its level " + replay.level + " is not found (not at " + places[0] + " nor " + places[1] + ")";
        replay_close(source);
        return 2;
    }
    // The level is read as the run read it: from the same pseudo-random
    // state, its sprite files looked for from its own directory.
    const std::string prefix = directory_of(found);
    seed_random(replay.seed);
    replay_load_begin();
    const bool read = read_level(found.c_str(), level, prefix.empty() ? nullptr : prefix.c_str()) == 0;
    replay_load_end(found.c_str(), read);
    if (!read) {
        error = "its level " + found + " cannot be read";
        replay_close(source);
        return 2;
    }
    const LevelDigest digest = replay_loaded_digest();
    if (digest.level != replay.level_digest || digest.level_bytes != replay.level_bytes) {
        error = "another level: " + found + " is not the level file the run played";
        replay_close(source);
        return 1;
    }
    if (digest.sprites != replay.sprites_digest || digest.sprite_files != replay.sprite_files) {
        error = "another level: the sprite files of " + found + " are not those the run played";
        replay_close(source);
        return 1;
    }
    if (level.last_frame != replay.last_frame || level.score != replay.required) {
        error = "line 9 or 10: the level's last frame or required score is not what the header says";
        replay_close(source);
        return 2;
    }
    const bool body = replay_read_body(source, replay, level.nsprites, error);
    replay_close(source);
    return body ? 0 : 2;
}

RunPlayed play_loaded_run(SDL_Surface* screen, Level& level, bool (*stop)()) {
    LevelRun run;
    const bool any = level_run_start(run, level);
    run.rate.last_report = INT64_MAX / 2;  // no frame-rate lines among what the caller says
    FPSmanager pace;
    SDL_initFramerate(&pace);
    SDL_setFramerate(&pace, 60);
    if (screen != nullptr) pause_prepare(screen);
    bool stopped = false;
    if (any) {
        while (!(stopped = stop != nullptr && stop()) &&
               level_run_frame(screen, run, screen != nullptr ? &pace : nullptr)) {}
    }
    replay_run_over(run);
    return !any ? RunPlayed::empty : stopped ? RunPlayed::stopped : RunPlayed::through;
}

int verify_replays(int argc, char** argv) {
    if (argc < 3) return usage();
    // Nothing to show and nothing to wait for: the frames go through the
    // level loop without a picture (the hit tests read only the boxes the
    // projection leaves). The display is still set up, for its events.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_Surface* screen = make_sdl_surface(320, 240);
    int worst = 0;
    for (int i = 2; i < argc; ++i) {
        Replay replay;
        Level level{};
        std::string found, error;
        const int status = load_replay(argv[i], nullptr, replay, level, found, error);
        if (status != 0) {
            std::printf("%s: %s: %s\n", argv[i], replay.level.empty() ? "?" : replay.level.c_str(), error.c_str());
            if (status > worst) worst = status;
            free_level(level);
            continue;
        }
        clear_window_close();
        replay_play(replay);
        play_loaded_run(nullptr, level);
        const PlaybackResult& r = replay_playback_result();
        std::printf("%s: %s score %d / %d, %u frames, digest %s: ", argv[i], replay.level.c_str(), r.score, level.score,
                    r.frames, hex(r.final_digest).c_str());
        if (r.differs) {
            std::printf("DIFFERS at frame %u: %s (recorded score %d)\n", r.first_bad_frame, r.why.c_str(),
                        replay.score);
            if (worst < 1) worst = 1;
        } else {
            std::printf("OK\n");
        }
        replay_stop();
        free_level(level);
    }
    SDL_FreeSurface(screen);
    return worst;
}

int watch_replay(int argc, char** argv) {
    if (argc < 3) return usage();
    const char* file = argv[2];
    const char* dir = argc > 3 ? argv[3] : nullptr;
    Replay replay;
    Level level{};
    std::string found, error;
    const int status = load_replay(file, dir, replay, level, found, error);
    if (status != 0) {
        std::fprintf(stderr, "volley: %s: %s\n", file, error.c_str());
        free_level(level);
        return status;
    }
    SDL_Surface* screen = make_sdl_surface(320, 240);
    const std::string prefix = directory_of(found);
    sound_open(sounds_dir(prefix.empty() ? nullptr : prefix.c_str()).c_str());
    // REPLAY and the level's introduction in the font's glyphs.
    const bool font = vector_text_load_font();
    // The display shows the level's best as it stands now.
    records_level(found.c_str());
    records_attempt();
    replay_play(replay);
    signs_watching(true, replay.score);
    // Watched with its track, as it was played.
    music_choose_level(found.c_str());
    music_play_level();
    const int score = run_level(screen, level);
    signs_watching(false, 0);
    const PlaybackResult& r = replay_playback_result();
    int result = 0;
    if (r.finished && !window_close_requested()) {
        std::printf("Score %i / %i\n", score, level.score);
        if (r.differs) {
            std::fprintf(stderr, "volley: %s: not reproduced: the runs parted by frame %u (%s)\n", file,
                         r.first_bad_frame, r.why.c_str());
            result = 1;
        }
    }
    replay_stop();
    sound_close();
    free_level(level);
    if (font) free_alphabet();
    pause_release();
    SDL_FreeSurface(screen);
    return result;
}
