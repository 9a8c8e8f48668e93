// SPDX-License-Identifier: MIT
// The turning 3D text menu and the game flow through campaigns and levels.
#include "menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "config.h"
#include "controls.h"
#include "level.h"
#include "player/front_end.h"
#include "player/level_records.h"
#include "player/music.h"
#include "player/replay.h"
#include "player/sound.h"
#include "text.h"

namespace {

constexpr int32_t KEY_STEP = 262;
constexpr int32_t STICK_STEP = 524;
constexpr Fixed FADE_FAR = 3932160;  // 60.0

const char* const MAIN_ITEMS[] = {"select campaign", "select level", "quit"};

// Byte order whatever the locale, so a level author's names sort the same everywhere.
int byte_order(const struct dirent** a, const struct dirent** b) { return std::strcmp((*a)->d_name, (*b)->d_name); }

// Item texts: each name without its leading kind ("campaign_" or "level_").
std::vector<const char*> item_texts(const std::vector<std::string>& names, size_t skip) {
    std::vector<const char*> items;
    items.reserve(names.size());
    for (const std::string& name : names) items.push_back(name.c_str() + skip);
    return items;
}

void close_menu(MenuRun& run) {
    for (int i = 0; i < run.nsprites; ++i) {
        run.sprites[i].playing = 1;
        run.sprites[i].frame = 0;
    }
}

void move_wheel(MenuRun& run, int direction, int32_t step) {
    run.target = next_menu_angle(run.target, run.nitems, direction);
    // After a quit input the choice stays "none" while the letters explode.
    if (run.selection >= 0) {
        if (direction > 0)
            run.selection = run.selection == 0 ? run.nitems - 1 : run.selection - 1;
        else
            run.selection = run.selection == run.nitems - 1 ? 0 : run.selection + 1;
    }
    run.step = direction > 0 ? step : -step;
    sound_menu_turn();
}

enum class Input { none, up_key, down_key, up_stick, down_stick, select, quit, window_close };

Input classify(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: return Input::window_close;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_UP: return Input::up_key;
        case SDLK_DOWN: return Input::down_key;
        case KEY_FIRE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Input::select;
        case KEY_QUIT:
        case KEY_QUIT_TOO: return Input::quit;
        default: return Input::none;
        }
    case SDL_JOYBUTTONDOWN:
        switch (event.jbutton.button) {
        case STICK_UP: return Input::up_stick;
        case STICK_DOWN: return Input::down_stick;
        case BUTTON_FIRE: return Input::select;
        case BUTTON_MENU_QUIT: return Input::quit;
        default: return Input::none;
        }
    default: return Input::none;
    }
}

// Time spent in a screen of the front end is left out of the frame-rate
// report, as a pause's is in a level.
void leave_time_out(FrameRate& rate, int64_t away_us) {
    rate.start += away_us;
    rate.last_report += away_us;
}

}  // namespace

int32_t next_menu_angle(int32_t angle, int nitems, int direction) {
    const double turn = (1.0 / nitems) * 65536.0;
    const double next = direction > 0 ? angle + turn : angle - turn;
    // Truncation toward zero; the angle wraps like every other angle of the game.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(next)));
}

int make_menu(const char* const* items, int nitems, Sprite*& sprites) {
    Matrix delta;
    id(delta);
    Matrix turn;
    rotate(0, 0, 0, 0, turn);
    Matrix radius;
    translate(0, 0, int_to_fixed(-20), 0, radius);

    std::vector<int> counts(static_cast<size_t>(std::max(nitems, 0)));
    int total = 0;
    for (int i = 0; i < nitems; ++i) {
        counts[i] = items[i] != nullptr ? count_sprite_chars(items[i]) : 0;
        total += counts[i];
    }

    sprites = static_cast<Sprite*>(std::malloc(sizeof(Sprite) * static_cast<size_t>(total)));
    if (sprites == nullptr && total > 0) {
        std::puts("Failed to allocate memory in make_menu");
        return 0;
    }
    for (int k = 0; k < total; ++k) init_empty_sprite(sprites[k]);

    int first = 0;
    int32_t angle = 0;
    for (int i = 0; i < nitems; ++i) {
        if (counts[i] > 0) write_text(items[i], sprites + first, counts[i]);
        for (int k = first; k < first + counts[i]; ++k) {
            add_sprite_matrix(sprites[k], turn, delta);
            add_sprite_matrix(sprites[k], radius, delta);
            sprites[k].visible = 1;
        }
        first += counts[i];
        angle = next_menu_angle(angle, nitems, +1);
        rotate(angle, 0, 0, 0, turn);
    }
    return total;
}

void menu_run_start(MenuRun& run, Sprite* sprites, int nsprites, int nitems) {
    run.sprites = sprites;
    run.nsprites = nsprites;
    run.nitems = nitems;
    run.selection = 0;
    run.target = 0;
    run.wheel = 0;
    run.step = 0;
    run.count = 1;
    run.has_frames = false;
    for (int i = 0; i < nsprites; ++i)
        if (current_frame(sprites[i]) != nullptr) run.has_frames = true;
    frame_rate_start(run.rate);
    SDL_JoystickOpen(0);
    scale(FIXED_ONE, FIXED_ONE, 45875, 0, run.squash);
    translate(0, 0, int_to_fixed(15), 0, run.depth);
    translate(int_to_fixed(60), int_to_fixed(120), 0, 0, run.centre);
    perspective(90007, 93185, run.projection);
}

int menu_run_frame(SDL_Surface* screen, MenuRun& run, FPSmanager* pace) {
    if (run.nitems <= 0) return -1;

    leave_time_out(run.rate, front_menu_idle(screen));
    SDL_Event event;
    while (poll_event(&event)) {
        int64_t away_us = 0;
        if (front_menu_event(screen, event, away_us)) {
            leave_time_out(run.rate, away_us);
            continue;
        }
        switch (classify(event)) {
        case Input::window_close: note_window_close(); return -1;
        case Input::up_key: move_wheel(run, +1, KEY_STEP); break;
        case Input::down_key: move_wheel(run, -1, KEY_STEP); break;
        case Input::up_stick: move_wheel(run, +1, STICK_STEP); break;
        case Input::down_stick: move_wheel(run, -1, STICK_STEP); break;
        case Input::quit: run.selection = -1; [[fallthrough]];
        case Input::select:
            sound_menu_select();
            // Without frames there is no explosion to wait for.
            if (!run.has_frames) return run.selection;
            close_menu(run);
            break;
        case Input::none: break;
        }
    }

    // Differences, not plain comparisons, so the test survives angle wrap-around.
    const int32_t past = fixsub(run.wheel, run.target);
    if ((run.step > 0 && past >= 0) || (run.step < 0 && past <= 0)) run.step = 0;
    run.wheel = fixadd(run.wheel, run.step);

    Matrix turn, a, b, c, view;
    rotate(run.wheel, 0, 0, 0, turn);
    apply_mm(turn, run.squash, a);
    apply_mm(a, run.depth, b);
    apply_mm(b, run.projection, c);
    apply_mm(c, run.centre, view);

    Point box_min{}, box_max{};
    for (int i = 0; i < run.nsprites; ++i) {
        Sprite& sprite = run.sprites[i];
        advance_sprite(sprite);
        if (!sprite.visible) return run.selection;
        if (const Frame* frame = current_frame(sprite))
            draw_frame_fade_z(screen, sprite.matrix, view, *frame, box_min, box_max, 0, FADE_FAR);
    }

    front_menu_draw(screen);

    SDL_Flip(screen);
    SDL_FillRect(screen, nullptr, 0);
    if (pace != nullptr) SDL_framerateDelay(pace);
    ++run.count;
    frame_rate_report(run.rate, run.count);
    return MENU_GOES_ON;
}

int show_menu(SDL_Surface* screen, Sprite* sprites, int nsprites, int nitems) {
    if (nitems <= 0) return -1;
    MenuRun run;
    music_menu();
    menu_run_start(run, sprites, nsprites, nitems);
    FPSmanager pace;
    SDL_initFramerate(&pace);
    SDL_setFramerate(&pace, 60);
    for (;;) {
        const int result = menu_run_frame(screen, run, &pace);
        if (result != MENU_GOES_ON) return result;
    }
}

void free_menu(Sprite* sprites, int nsprites) {
    for (int i = 0; i < nsprites; ++i) free_sprite(sprites[i]);
    std::free(sprites);
}

int run_menu(SDL_Surface* screen, const char* const* items, int nitems) {
    Sprite* sprites = nullptr;
    const int nsprites = make_menu(items, nitems, sprites);
    const int choice = show_menu(screen, sprites, nsprites, nitems);
    free_menu(sprites, nsprites);
    return choice;
}

int list_data_files(const char* prefix, int (*filter)(const struct dirent*), std::vector<std::string>& names) {
    names.clear();
    struct dirent** entries = nullptr;
    const int n = scandir(prefix, &entries, filter, byte_order);
    if (n < 0) {
        std::printf("Failed to scan directory: %s\n", prefix);
        return -1;
    }
    names.reserve(static_cast<size_t>(n));
    std::string path;
    for (int i = 0; i < n; ++i) {
        // A directory named like a level would read as an empty level, an
        // instant win: only regular files (symbolic links followed) are offered.
        path.assign(prefix).append(entries[i]->d_name);
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.emplace_back(entries[i]->d_name);
        std::free(entries[i]);
    }
    std::free(entries);
    return 0;
}

void menu(SDL_Surface* screen, const char* prefix) {
    front_data_dir(prefix);
    for (;;) {
        const int choice = main_menu(screen);
        if (choice == 2) return;
        if (choice == 0)
            campaign_menu(screen, prefix);
        else if (choice == 1)
            level_menu(screen, prefix);
        // A closed window ends the program, whichever menu or level saw it.
        if (window_close_requested()) return;
    }
}

int main_menu(SDL_Surface* screen) {
    front_main_menu(true);
    const int choice = run_menu(screen, MAIN_ITEMS, 3);
    front_main_menu(false);
    std::printf("%i: %s\n", choice, choice >= 0 ? MAIN_ITEMS[choice] : "");
    return choice;
}

int campaign_menu(SDL_Surface* screen, const char* prefix) {
    std::vector<std::string> names;
    list_data_files(prefix, campaign_file, names);
    const std::vector<const char*> items = item_texts(names, 9);
    const int choice = run_menu(screen, items.data(), static_cast<int>(items.size()));
    if (choice < 0) return 0;

    char path[PATH_SIZE];
    if (!make_path(path, prefix, names[static_cast<size_t>(choice)].c_str(), PATH_SIZE)) return 0;
    std::printf("Selected campaign: %s\n", path);
    LevelNames table{};
    int32_t count = 0;
    read_level_list(path, table, count);
    records_campaign(path);
    music_choose_campaign(path);
    run_level_list(screen, table, std::clamp(count, 0, MAX_LEVELS), prefix);
    return 0;
}

int level_menu(SDL_Surface* screen, const char* prefix) {
    std::vector<std::string> names;
    list_data_files(prefix, level_file, names);
    const std::vector<const char*> items = item_texts(names, 6);
    const int choice = run_menu(screen, items.data(), static_cast<int>(items.size()));
    if (choice < 0) return 0;

    char path[PATH_SIZE];
    if (!make_path(path, prefix, names[static_cast<size_t>(choice)].c_str(), PATH_SIZE)) return 0;
    std::printf("Selected level: %s\n", path);
    Level level{};
    // A level that could not be read is not played; what was read is still released.
    replay_load_begin();
    const bool read = read_level(path, level, prefix) == 0;
    replay_load_end(path, read);
    if (read) {
        records_level(path, level);
        music_choose_campaign(nullptr);
        music_choose_level(path);
        run_level_menu(screen, level, prefix, 0);
    }
    free_level(level);
    return 0;
}

int campaign_file(const struct dirent* entry) { return std::strncmp(entry->d_name, "campaign_", 9) == 0 ? 1 : 0; }

int level_file(const struct dirent* entry) { return std::strncmp(entry->d_name, "level_", 6) == 0 ? 1 : 0; }
