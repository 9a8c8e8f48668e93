// SPDX-License-Identifier: MIT
#include "replay.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "best_scores.h"
#include "console/controls.h"
#include "console/fixed.h"
#include "console/level.h"
#include "hud.h"
#include "support/line_watch.h"

#ifndef VOLLEY_VERSION
#define VOLLEY_VERSION "unknown"
#endif

namespace {

enum class Mode { IDLE, ARMED, RECORDING, DONE, PLAY_ARMED, PLAYING };
Mode mode = Mode::IDLE;
const char* program_mode = "-l";

// The level last read, as its replays describe it.
struct LoadedLevel {
    bool known = false;
    std::string path, name, mode;
    uint32_t seed = 0;
    uint64_t level_digest = 0, level_bytes = 0;
    uint64_t sprites_digest = 0;
    uint32_t sprite_files = 0;
};
LoadedLevel loaded;
LoadedLevel loading;
struct FileId {
    dev_t dev;
    ino_t ino;
};
std::vector<FileId> seen;
FILE* last_file = nullptr;

Replay recording;
uint32_t input_capacity = 0;
uint32_t check_capacity = 0;
bool overflow = false;

const Replay* playing = nullptr;
std::size_t next_input = 0;
std::size_t next_check = 0;
bool watcher_quit = false;
PlaybackResult result;

// Every file a level's reader reads passes here, line by line: each file is
// digested whole, byte for byte, the first time one of its lines comes.
void watch_line(void*, FILE* file, long, const char*) {
    if (file == last_file || file == nullptr) return;
    last_file = file;
    const int fd = fileno(file);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return;
    for (const FileId& id : seen)
        if (id.dev == st.st_dev && id.ino == st.st_ino) return;
    seen.push_back(FileId{st.st_dev, st.st_ino});
    uint64_t digest = 0, bytes = 0;
    if (!digest_fd(fd, digest, bytes)) digest = bytes = 0;
    if (seen.size() == 1) {
        loading.level_digest = digest;
        loading.level_bytes = bytes;
        return;
    }
    for (int i = 0; i < 8; ++i)
        loading.sprites_digest = (loading.sprites_digest ^ ((digest >> (8 * i)) & 0xffu)) * FNV_PRIME;
    ++loading.sprite_files;
}

bool control_of(const SDL_Event& event, uint8_t& control, uint8_t& pressed) {
    switch (event.type) {
    case SDL_QUIT:
        control = RC_QUIT;
        pressed = 1;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        pressed = event.type == SDL_KEYDOWN ? 1 : 0;
        switch (event.key.keysym.sym) {
        case KEY_QUIT_TOO:
        case KEY_QUIT: control = RC_QUIT; return pressed == 1;
        case KEY_FIRE: control = RC_FIRE; return true;
        case KEY_FAST: control = RC_FAST; return true;
        case SDLK_UP: control = RC_UP; return true;
        case SDLK_DOWN: control = RC_DOWN; return true;
        case SDLK_LEFT: control = RC_LEFT; return true;
        case SDLK_RIGHT: control = RC_RIGHT; return true;
        default: return false;
        }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        pressed = event.type == SDL_JOYBUTTONDOWN ? 1 : 0;
        const int button = event.jbutton.button;
        if (button < STICK_POSITIONS) {
            control = static_cast<uint8_t>(RC_STICK0 + button);
            return true;
        }
        if (button == BUTTON_QUIT) {
            control = RC_QUIT;
            return pressed == 1;
        }
        if (button == BUTTON_FAST) {
            control = RC_FAST;
            return true;
        }
        if (button == BUTTON_FIRE) {
            control = RC_FIRE;
            return true;
        }
        return false;
    }
    default: return false;
    }
}

SDL_Event event_of(const ReplayInput& input) {
    SDL_Event e{};
    if (input.control >= RC_STICK0) {
        e.type = input.pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        e.jbutton.type = e.type;
        e.jbutton.which = 0;
        e.jbutton.button = static_cast<Uint8>(input.control - RC_STICK0);
        e.jbutton.state = input.pressed ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
    static const SDLKey keys[RC_STICK0] = {KEY_FIRE, KEY_FAST, KEY_QUIT_TOO, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
    e.type = input.pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = input.pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = keys[input.control];
    return e;
}

// FNV-1a taken a 32-bit word at a time: a quarter of the bytewise cost, the
// same on every platform.
uint64_t feed(uint64_t h, int32_t v) { return (h ^ static_cast<uint32_t>(v)) * FNV_PRIME; }

uint64_t feed(uint64_t h, const Matrix& m) {
    for (const auto& row : m.m)
        for (Fixed v : row) h = feed(h, v);
    return h;
}

void differ(uint32_t frame, const std::string& why) {
    if (result.differs) return;
    result.differs = true;
    result.first_bad_frame = frame;
    result.why = why;
}

}  // namespace

uint64_t replay_state_digest(const LevelRun& run) {
    uint64_t h = FNV_OFFSET;
    h = feed(h, static_cast<int32_t>(run.frame - 1));
    h = feed(h, run.cursor);
    h = feed(h, run.crosshair.x);
    h = feed(h, run.crosshair.y);
    h = feed(h, run.velocity.x);
    h = feed(h, run.velocity.y);
    h = feed(h, run.speed);
    h = feed(h, run.fire);
    h = feed(h, run.locks);
    h = feed(h, run.total);
    const Level& level = *run.level;
    const int n = level.sprites != nullptr ? level.nsprites : 0;
    h = feed(h, n);
    for (int i = 0; i < n; ++i) {
        const Sprite& s = level.sprites[i];
        h = feed(h, s.visible);
        h = feed(h, s.destroyed);
        h = feed(h, s.target_locked);
        h = feed(h, s.playing);
        h = feed(h, s.anim);
        h = feed(h, s.frame);
        // A hidden sprite's matrices are set afresh by the change that shows
        // it again: only a visible one's count.
        if (s.visible != 1) continue;
        h = feed(h, s.matrix);
        const int stages = s.msprites != nullptr ? s.nmatrices : 0;
        h = feed(h, stages);
        for (int k = 0; k < stages; ++k) h = feed(h, s.msprites[k]);
    }
    return h;
}

void replay_load_begin() {
    loading = LoadedLevel{};
    loading.seed = random_state_now();
    loading.sprites_digest = FNV_OFFSET;
    seen.clear();
    last_file = nullptr;
    set_line_watcher(watch_line, nullptr);
}

void replay_set_mode(const char* run_mode) { program_mode = run_mode; }

LevelDigest replay_loaded_digest() {
    return LevelDigest{loading.seed, loading.level_digest, loading.level_bytes, loading.sprites_digest,
                       loading.sprite_files};
}

void replay_load_end(const char* path, bool ok) {
    set_line_watcher(nullptr, nullptr);
    last_file = nullptr;
    loaded = LoadedLevel{};
    if (!ok || path == nullptr || seen.empty()) return;
    loading.known = true;
    loading.path = path;
    loading.name = level_key(path);
    loading.mode = program_mode;
    loaded = loading;
}

void replay_attempt(const Level& level) {
    if (mode == Mode::PLAY_ARMED || mode == Mode::PLAYING) return;
    mode = Mode::IDLE;
    // A file with no init section is not a level: no run of it is kept.
    if (!loaded.known || level.without_init != 0) return;
    Replay& r = recording;
    r.program = VOLLEY_VERSION;
    r.level = loaded.name;
    r.path = loaded.path;
    r.mode = loaded.mode;
    r.seed = loaded.seed;
    r.level_digest = loaded.level_digest;
    r.level_bytes = loaded.level_bytes;
    r.sprites_digest = loaded.sprites_digest;
    r.sprite_files = loaded.sprite_files;
    r.last_frame = level.last_frame;
    r.required = level.score;
    // Sized here, once: the frames only fill what is reserved.
    input_capacity = replay_input_capacity(level.last_frame);
    check_capacity = replay_check_capacity(level.last_frame);
    r.inputs.clear();
    r.checks.clear();
    r.carry.clear();
    r.inputs.reserve(input_capacity);
    r.checks.reserve(check_capacity);
    const int n = level.sprites != nullptr ? level.nsprites : 0;
    for (int i = 0; i < n; ++i) {
        const Sprite& s = level.sprites[i];
        if (s.anim == 0 && s.frame == 0 && s.playing == 0 && s.destroyed == 0 && s.target_locked == 0) continue;
        r.carry.push_back(ReplayCarry{i, s.anim, s.frame, s.playing, s.destroyed, s.target_locked});
    }
    mode = Mode::ARMED;
}

void replay_run_begin(LevelRun& run) {
    if (mode == Mode::ARMED) {
        overflow = false;
        recording.start_digest = replay_state_digest(run);
        mode = Mode::RECORDING;
        return;
    }
    if (mode != Mode::PLAY_ARMED || playing == nullptr) return;
    Level& level = *run.level;
    for (const ReplayCarry& c : playing->carry) {
        if (level.sprites == nullptr || c.sprite < 0 || c.sprite >= level.nsprites) continue;
        Sprite& s = level.sprites[c.sprite];
        s.anim = c.anim;
        s.frame = c.frame;
        s.playing = c.playing;
        s.destroyed = c.destroyed;
        s.target_locked = c.locked;
    }
    result = PlaybackResult{};
    result.started = true;
    next_input = 0;
    next_check = 0;
    watcher_quit = false;
    if (replay_state_digest(run) != playing->start_digest) differ(0, "the state at the start differs");
    mode = Mode::PLAYING;
}

bool replay_input(const SDL_Event& event, uint32_t frame) {
    uint8_t control = 0, pressed = 0;
    if (mode == Mode::PLAYING) {
        // The watcher may quit; the run's own inputs come from the replay.
        const bool quit = control_of(event, control, pressed) && control == RC_QUIT;
        if (quit) watcher_quit = true;
        return quit;
    }
    if (mode != Mode::RECORDING) return true;
    if (!control_of(event, control, pressed)) return true;
    if (recording.inputs.size() >= input_capacity) {
        overflow = true;
        return true;
    }
    recording.inputs.push_back(ReplayInput{frame, control, pressed});
    return true;
}

bool replay_next_input(uint32_t frame, SDL_Event& event) {
    if (mode != Mode::PLAYING || playing == nullptr) return false;
    if (next_input >= playing->inputs.size() || playing->inputs[next_input].frame > frame) return false;
    event = event_of(playing->inputs[next_input++]);
    return true;
}

void replay_frame_played(const LevelRun& run) {
    if (mode != Mode::RECORDING && mode != Mode::PLAYING) return;
    const uint32_t played = run.frame - 1;
    if (played % REPLAY_CHECK_EVERY != 0) return;
    const uint64_t digest = replay_state_digest(run);
    if (mode == Mode::RECORDING) {
        if (recording.checks.size() < check_capacity)
            recording.checks.push_back(ReplayCheck{played, digest});
        else
            overflow = true;
        return;
    }
    if (next_check >= playing->checks.size()) {
        differ(played, "played on past the recorded run's end");
        return;
    }
    if (playing->checks[next_check++].digest != digest) differ(played, "the state differs");
}

void replay_run_over(const LevelRun& run) {
    if (mode == Mode::RECORDING) {
        recording.frames = run.frame - 1;
        recording.score = run.total;
        recording.quit = run.quit == 1;
        recording.final_digest = replay_state_digest(run);
        mode = Mode::DONE;
        return;
    }
    if (mode != Mode::PLAYING || playing == nullptr) return;
    result.frames = run.frame - 1;
    result.score = run.total;
    result.final_digest = replay_state_digest(run);
    result.finished = !watcher_quit;
    mode = Mode::IDLE;
    const Replay* replay = playing;
    playing = nullptr;
    if (!result.finished) return;
    if (result.frames != replay->frames)
        differ(result.frames, "the run ended after " + std::to_string(result.frames) +
                                  " frames, the recorded one after " + std::to_string(replay->frames));
    else if (result.final_digest != replay->final_digest)
        differ(result.frames, "the final state differs");
    else if (result.score != replay->score)
        differ(result.frames, "the score differs");
    else if (next_input < replay->inputs.size())
        differ(result.frames, "inputs left over");
}

namespace {

// Best runs that could not be written: the score says they are the best,
// so each is tried again at the next save, and as the game ends.
struct PendingRun {
    std::string level;
    std::string text;
};
std::vector<PendingRun> pending;

void retry_pending(bool last_chance) {
    const std::string directory = replays_directory();
    for (auto it = pending.begin(); it != pending.end();) {
        std::string error;
        const std::string name = replay_file_name(it->level, "best");
        if (replay_save_file(directory, name, it->text, error)) {
            std::fprintf(stderr, "volley: the best run of %s is kept after all (%s)\n", shown_name(it->level).c_str(),
                         name.c_str());
            it = pending.erase(it);
        } else {
            if (last_chance)
                std::fprintf(stderr, "volley: the best run of %s is lost: %s\n", shown_name(it->level).c_str(),
                             error.c_str());
            ++it;
        }
    }
}

void retry_at_exit() { retry_pending(true); }

void keep_best_later(const std::string& level, const std::string& text) {
    static bool hooked = false;
    pending.push_back(PendingRun{level, text});
    if (!hooked) std::atexit(retry_at_exit);
    hooked = true;
}

}  // namespace

void replay_keep(bool new_best) {
    if (!pending.empty()) retry_pending(false);
    if (mode != Mode::DONE) return;
    mode = Mode::IDLE;
    const std::string level_name = shown_name(recording.level);
    if (overflow) {
        std::fprintf(stderr, "volley: the replay of %s is not kept: more inputs than it has room for\n",
                     level_name.c_str());
        return;
    }
    const std::string text = replay_text(recording);
    // A file the game could not read again (a level path longer than a
    // line, say) would only mislead: none is kept.
    ReplaySource source;
    replay_open_text(source, text.data(), text.size());
    Replay check;
    std::string why;
    if (!replay_read_header(source, check, why)) {
        std::fprintf(stderr, "volley: the replay of %s is not kept: it would not read back (%s)\n", level_name.c_str(),
                     shown_name(why).c_str());
        return;
    }
    const std::string directory = replays_directory();
    std::string error;
    // Each file on its own: a last run that cannot be written does not
    // keep the best from being tried.
    if (!replay_save_file(directory, replay_file_name(recording.level, "last"), text, error))
        std::fprintf(stderr, "volley: replay not kept: %s\n", shown_name(error).c_str());
    if (!new_best) return;
    // A newer best of the level replaces one still waiting.
    for (auto it = pending.begin(); it != pending.end(); ++it)
        if (it->level == recording.level) {
            pending.erase(it);
            break;
        }
    if (!replay_save_file(directory, replay_file_name(recording.level, "best"), text, error)) {
        std::fprintf(stderr, "volley: replay not kept: %s; the best run is tried again at the next save\n",
                     shown_name(error).c_str());
        keep_best_later(recording.level, text);
        return;
    }
    hud_result_run_kept();
}

void replay_play(const Replay& replay) {
    playing = &replay;
    result = PlaybackResult{};
    mode = Mode::PLAY_ARMED;
}

const PlaybackResult& replay_playback_result() { return result; }

const Replay& replay_recorded() { return recording; }

bool replay_recording() { return mode == Mode::RECORDING; }

void replay_stop() {
    mode = Mode::IDLE;
    playing = nullptr;
}
