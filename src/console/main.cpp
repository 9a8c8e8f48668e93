// SPDX-License-Identifier: MIT
#include "main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL_gfxPrimitives.h>

#include "config.h"
#include "desktop/data_paths.h"
#include "desktop/presentation.h"
#include "desktop/shutdown.h"
#include "desktop/window_fit.h"
#include "game.h"
#include "level.h"
#include "menu.h"
#include "player/level_records.h"
#include "player/music.h"
#include "player/pause_screen.h"
#include "player/replay.h"
#include "player/replay_modes.h"
#include "player/settings.h"
#include "player/sound.h"
#include "text.h"

namespace {

const char* const USAGE = "usage: volley [-c | -s FIGURE | -l LEVEL | -t PREFIX TEXT | -m PREFIX | -i PREFIX LIST]";

int usage() {
    std::puts(USAGE);
    return USAGE_STATUS;
}

bool is_mode(const char* arg, const char* mode) { return std::strncmp(arg, mode, 2) == 0; }

// Without sound the game plays on silently; sound_open has said why.
void open_sound(const char* prefix) { sound_open(sounds_dir(prefix).c_str()); }

void close_display(SDL_Surface* screen) {
    pause_release();
    if (screen != nullptr) SDL_FreeSurface(screen);
}

// A failed load may have read some glyphs already; they are released.
bool open_alphabet(const char* prefix) {
    if (load_alphabet(prefix) == 0) return true;
    free_alphabet();
    return false;
}

// Events of a view. Returns -1 on the window's close, at once; otherwise
// notes in done whether the view ends after this frame.
int take_view_events(bool quit_keys_only, bool& done) {
    SDL_Event event;
    while (poll_event(&event)) {
        switch (event.type) {
        case SDL_QUIT: note_window_close(); return -1;
        case SDL_KEYDOWN:
            if (!quit_keys_only || event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q) done = true;
            break;
        case SDL_JOYBUTTONDOWN: done = true; break;
        default: break;
        }
    }
    return 0;
}

// The common end of a view's frame: show it, clear the back buffer, hold the
// pace, count and report.
int finish_view_frame(SDL_Surface* screen, uint32_t& count, FrameRate& rate, FPSmanager* pace, bool done) {
    SDL_Flip(screen);
    SDL_FillRect(screen, nullptr, 0);
    if (pace != nullptr) SDL_framerateDelay(pace);
    ++count;
    frame_rate_report(rate, count);
    return done ? 0 : VIEW_GO_ON;
}

void start_pace(FPSmanager& pace) {
    SDL_initFramerate(&pace);
    SDL_setFramerate(&pace, 60);
}

void place_cube(Compound& comp, Fixed x, Fixed y, bool half) {
    Matrix placed;
    translate(x, y, 0, 0, placed);
    if (half) {
        Matrix s, m;
        scale(32768, 32768, 32768, 0, s);
        apply_mm(s, placed, m);
        add_transform(comp, m);
    } else {
        add_transform(comp, placed);
    }
}

}  // namespace

SDL_Surface* make_sdl_surface(int width, int height) {
    shutdown_before_video();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::printf("Couldn't initialize SDL: %s\n", SDL_GetError());
        std::fflush(nullptr);
        std::exit(1);
    }
    std::atexit(SDL_Quit);
    // Where no display can be opened SDL falls back to a driver that shows
    // nothing: the game would play unseen and save results nobody saw.
    if (const char* driver = unseen_video_driver()) {
        std::fprintf(stderr,
                     "Couldn't set %dx%d video mode: no display (SDL could only start its \"%s\" video driver)\n",
                     width, height, driver);
        std::exit(1);
    }
    // The window's scale is read when the mode is set; the renderer follows it.
    choose_window_scale(current_settings().scale);
    choose_presentation();
    // The window is found by this name (window managers, test scripts).
    SDL_WM_SetCaption("volley", "volley");
    SDL_Surface* screen = SDL_SetVideoMode(width, height, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (screen == nullptr) {
        std::fprintf(stderr, "Couldn't set %dx%d video mode: %s\n", width, height, SDL_GetError());
        std::exit(1);
    }
    open_window_as_kept(screen, current_settings().fullscreen);
    SDL_ShowCursor(0);
    shutdown_watch_display();
    // The first flip makes the library build its renderer; doing it here, on
    // a black screen, keeps those allocations out of the first frame of play.
    SDL_FillRect(screen, nullptr, 0);
    SDL_Flip(screen);
    fit_picture();
    SDL_FillRect(screen, nullptr, 0);
    return screen;
}

namespace {

// Every mode that shows something opens the display, and the sound when it
// has any, after reading its files, and closes them in the reverse order:
// the sound, then what the mode read, then the display.
template <typename Play, typename Release>
int on_display(bool with_sound, const char* sounds, Play play, Release release) {
    SDL_Surface* screen = make_sdl_surface(320, 240);
    if (with_sound) open_sound(sounds);
    play(screen);
    if (with_sound) sound_close();
    release();
    close_display(screen);
    return 0;
}

void nothing() {}

int demo_mode(int, char**) {
    return on_display(
        true, nullptr, [](SDL_Surface* screen) { game(screen); }, nothing);
}

int sprite_mode(int argc, char** argv) {
    if (argc < 3) return usage();
    Sprite sprite;
    init_empty_sprite(sprite);
    if (read_sprite(argv[2], sprite) != 0) return USAGE_STATUS;
    return on_display(
        false, nullptr, [&](SDL_Surface* screen) { test_sprite(screen, sprite); }, [&] { free_sprite(sprite); });
}

int level_mode(int argc, char** argv) {
    if (argc < 3) return usage();
    Level level{};
    replay_set_mode("-l");
    replay_load_begin();
    const bool read = read_level(argv[2], level) == 0;
    replay_load_end(argv[2], read);
    if (!read) {
        // A failed read still leaves consistent counts behind.
        free_level(level);
        return USAGE_STATUS;
    }
    return on_display(
        true, nullptr,
        [&](SDL_Surface* screen) {
            records_level(argv[2], level);
            records_attempt();
            replay_attempt(level);
            music_choose_level(argv[2]);
            music_play_level();
            const int score = run_level(screen, level);
            bool new_best = false;
            if (!window_close_requested()) new_best = records_result(score, level.score);
            // Kept however the run ended, a quit or a closed window included.
            replay_keep(new_best);
            records_result_done();
        },
        [&] { free_level(level); });
}

int cubes_mode(int, char**) {
    return on_display(
        false, nullptr, [](SDL_Surface* screen) { cubes_test(screen); }, nothing);
}

int text_mode(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string prefix = data_prefix(argv[2]);
    if (!open_alphabet(prefix.c_str())) return USAGE_STATUS;
    const int n = count_sprite_chars(argv[3]);
    std::vector<Sprite> sprites(static_cast<std::size_t>(n));
    for (Sprite& s : sprites) init_empty_sprite(s);
    write_text(argv[3], sprites.data(), n);
    return on_display(
        false, nullptr, [&](SDL_Surface* screen) { test_sprites(screen, sprites.data(), n); },
        [&] {
            for (Sprite& s : sprites) free_sprite(s);
            free_alphabet();
        });
}

int menu_mode(int argc, char** argv) {
    replay_set_mode("-m");
    // Without a prefix: the installed data, or the repository's from a build tree.
    const std::string prefix = argc < 3 ? default_data_dir() : data_prefix(argv[2]);
    if (!open_alphabet(prefix.c_str())) {
        // The reader names the first glyph's file, the prefix glued to it.
        if (!names_directory(prefix))
            std::fprintf(stderr, "volley: the data directory %s does not exist\n", prefix.c_str());
        return USAGE_STATUS;
    }
    return on_display(
        true, prefix.c_str(), [&](SDL_Surface* screen) { menu(screen, prefix.c_str()); }, free_alphabet);
}

int list_mode(int argc, char** argv) {
    if (argc < 3) return usage();
    replay_set_mode("-i");
    // "-i LIST" plays the list on the installed data (or the repository's).
    // A list that is not in the working directory is looked for in the
    // data directory, so "-i campaign_tour" works from anywhere.
    const std::string prefix = argc < 4 ? default_data_dir() : data_prefix(argv[2]);
    const char* named = argc < 4 ? argv[2] : argv[3];
    const std::string list = find_level_file(level_places("", prefix.c_str()), named);
    LevelNames table;
    int32_t count = 0;
    if (read_level_list(list.c_str(), table, count) != 0) return USAGE_STATUS;
    // The menus between levels are written with the alphabet of the level
    // directory; without one they show no text but still work.
    load_alphabet(prefix.c_str());
    return on_display(
        true, prefix.c_str(),
        [&](SDL_Surface* screen) {
            records_campaign(list.c_str());
            music_choose_campaign(list.c_str());
            run_level_list(screen, table, count, prefix.c_str());
        },
        free_alphabet);
}

// The modes by their switch; only the first two characters of the argument
// are compared, and an argument that is no mode ends the program silently.
enum class Mode { sprite, level, cubes, text, watch, verify, menu, list };
struct ModeEntry {
    const char* flag;
    Mode mode;
};
constexpr ModeEntry MODES[] = {
    {"-s", Mode::sprite}, {"-l", Mode::level},  {"-c", Mode::cubes}, {"-t", Mode::text},
    {"-p", Mode::watch},  {"-v", Mode::verify}, {"-m", Mode::menu},  {"-i", Mode::list},
};

// Each mode by a direct call, not through a pointer: the browser build
// unwinds a loop's waits (ASYNCIFY) only through direct calls.
int run_mode(Mode mode, int argc, char** argv) {
    switch (mode) {
    case Mode::sprite: return sprite_mode(argc, argv);
    case Mode::level: return level_mode(argc, argv);
    case Mode::cubes: return cubes_mode(argc, argv);
    case Mode::text: return text_mode(argc, argv);
    case Mode::watch: return watch_replay(argc, argv);
    case Mode::verify: return verify_replays(argc, argv);
    case Mode::menu: return menu_mode(argc, argv);
    case Mode::list: return list_mode(argc, argv);
    }
    return 0;
}

}  // namespace

int run_main(int argc, char** argv) {
    // Progress lines must show at once, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    records_open();
    sound_set_muted(records_muted());

    if (argc < 2) return demo_mode(argc, argv);
    for (const ModeEntry& mode : MODES)
        if (is_mode(argv[1], mode.flag)) return run_mode(mode.mode, argc, argv);
    return 0;
}

// ---------------------------------------------------------------------------
// Diagnostic views

void spin_view_start(SpinView& view, Fixed size) {
    translate(int_to_fixed(160), int_to_fixed(120), 0, 0, view.camera);
    view.ax = 3355;
    view.ay = 3355;
    view.az = 0;
    view.z = int_to_fixed(100);
    view.size = size;
}

void spin_view_step(SpinView& view, Matrix& model) {
    // Only the low 16 bits of an angle count, so keep it there: it never overflows.
    view.ay = static_cast<Fixed>(static_cast<double>(view.ay) + 262.144) & 0xffff;
    view.z = fixadd(view.z, 6553);
    Matrix r, s, t, rs;
    rotate(view.ax, view.ay, view.az, 0, r);
    scale(view.size, view.size, view.size, 0, s);
    translate(0, 0, view.z, 0, t);
    apply_mm(r, s, rs);
    apply_mm(rs, t, model);
}

void test_sprite_start(SpriteTest& state, Sprite& sprite) {
    SDL_JoystickOpen(0);
    spin_view_start(state.view, int_to_fixed(50));
    sprite.playing = 1;
    state.count = 1;
    frame_rate_start(state.rate);
}

void test_sprite_draw(SDL_Surface* screen, SpriteTest& state, const Sprite& sprite) {
    Matrix model;
    spin_view_step(state.view, model);
    if (const Frame* frame = current_frame(sprite)) draw_frame(screen, model, state.view.camera, *frame);
}

int test_sprite_frame(SDL_Surface* screen, SpriteTest& state, Sprite& sprite, FPSmanager* pace) {
    bool done = false;
    if (take_view_events(false, done) < 0) return -1;
    test_sprite_draw(screen, state, sprite);
    return finish_view_frame(screen, state.count, state.rate, pace, done);
}

int test_sprite(SDL_Surface* screen, Sprite& sprite) {
    SpriteTest state;
    test_sprite_start(state, sprite);
    FPSmanager pace;
    start_pace(pace);
    int result;
    while ((result = test_sprite_frame(screen, state, sprite, &pace)) == VIEW_GO_ON) {}
    return result;
}

void test_sprites_start(SpritesTest& state) {
    SDL_JoystickOpen(0);
    Matrix t, p, tp, c;
    translate(0, 0, int_to_fixed(5), 0, t);
    perspective(90007, 93185, p);
    translate(int_to_fixed(100), int_to_fixed(120), 0, 0, c);
    apply_mm(t, p, tp);
    apply_mm(tp, c, state.view);
    state.count = 1;
    frame_rate_start(state.rate);
}

void test_sprites_draw(SDL_Surface* screen, SpritesTest& state, Sprite* sprites, int n) {
    for (int i = 0; i < n; ++i) {
        advance_sprite(sprites[i]);
        if (const Frame* frame = current_frame(sprites[i])) draw_frame(screen, sprites[i].matrix, state.view, *frame);
    }
}

int test_sprites_frame(SDL_Surface* screen, SpritesTest& state, Sprite* sprites, int n, FPSmanager* pace) {
    bool done = false;
    if (take_view_events(false, done) < 0) return -1;
    test_sprites_draw(screen, state, sprites, n);
    return finish_view_frame(screen, state.count, state.rate, pace, done);
}

int test_sprites(SDL_Surface* screen, Sprite* sprites, int n) {
    SpritesTest state;
    test_sprites_start(state);
    FPSmanager pace;
    start_pace(pace);
    int result;
    while ((result = test_sprites_frame(screen, state, sprites, n, &pace)) == VIEW_GO_ON) {}
    return result;
}

// The 26 cubes spell ELITE, each letter three cubes tall (y -2, 0, 2) with an
// empty column between letters: E on x -12 and -10, L on -6 and -4, I on 0,
// T on 4, E on 8 and 10. Half cubes make what a 3-row grid cannot: the E's
// short middle bar (one half cube right of the stem) and the T's arms (two
// half cubes stacked on each side of the stem's top, clear of the I and the
// E beside it).
void init_many_cubes(Compound* compounds) {
    struct Place {
        double x, y;
        bool half;
    };
    // clang-format off
    static const Place places[MANY_CUBES] = {
        // E
        {-12, -2, false}, {-12, 0, false}, {-12, 2, false}, {-10, -2, false}, {-10, 2, false}, {-10.5, 0, true},
        // L
        {-6, -2, false}, {-6, 0, false}, {-6, 2, false}, {-4, 2, false},
        // I
        {0, -2, false}, {0, 0, false}, {0, 2, false},
        // T
        {4, -2, false}, {4, 0, false}, {4, 2, false}, {2.5, -2.5, true}, {2.5, -1.5, true}, {5.5, -2.5, true},
        {5.5, -1.5, true},
        // E
        {8, -2, false}, {8, 0, false}, {8, 2, false}, {10, -2, false}, {10, 2, false}, {9.5, 0, true},
    };
    // clang-format on
    Figure cube{};
    make_cube(cube);
    for (int i = 0; i < MANY_CUBES; ++i) {
        explode(cube, compounds[i]);
        place_cube(compounds[i], static_cast<Fixed>(places[i].x * 65536.0), static_cast<Fixed>(places[i].y * 65536.0),
                   places[i].half);
    }
    free_figure(cube);
}

void cubes_test_start(CubesTest& state) {
    SDL_JoystickOpen(0);
    Compound cubes[MANY_CUBES];
    init_many_cubes(cubes);
    state.joined = Compound{};
    join_compounds(state.joined, cubes, MANY_CUBES);
    for (Compound& c : cubes) free_compound(c);
    state.frames.assign(CUBES_TEST_FRAMES, Frame{0, nullptr});
    render_compound(state.joined, state.frames.data(), CUBES_TEST_FRAMES);
    spin_view_start(state.view, int_to_fixed(5));
    state.k = 0;
    state.d = 1;
    state.count = 1;
    frame_rate_start(state.rate);
}

void cubes_test_draw(SDL_Surface* screen, CubesTest& state) {
    Matrix model;
    spin_view_step(state.view, model);
    if (state.k >= 0 && state.k < static_cast<int>(state.frames.size()))
        draw_frame(screen, model, state.view.camera, state.frames[state.k]);
    // Forwards to the last frame, backwards to the first, then rest on the
    // whole cubes until the frame count reaches the next multiple of 50.
    if (state.k % (CUBES_TEST_FRAMES - 1) == 0) state.d = -state.d;
    if (state.k != 0 || state.count % 50 == 0) state.k += state.d;
}

int cubes_test_frame(SDL_Surface* screen, CubesTest& state, FPSmanager* pace) {
    bool done = false;
    if (take_view_events(true, done) < 0) return -1;
    cubes_test_draw(screen, state);
    return finish_view_frame(screen, state.count, state.rate, pace, done);
}

void cubes_test_end(CubesTest& state) {
    for (Frame& f : state.frames) free_frame(f);
    state.frames.clear();
    free_compound(state.joined);
    state.joined = Compound{};
}

int cubes_test(SDL_Surface* screen) {
    CubesTest state;
    cubes_test_start(state);
    FPSmanager pace;
    start_pace(pace);
    int result;
    while ((result = cubes_test_frame(screen, state, &pace)) == VIEW_GO_ON) {}
    cubes_test_end(state);
    return result;
}

int test_loading() { return 0; }

void draw_figure(SDL_Surface* surface, const Figure& fig) {
    for (int32_t i = 0; i < fig.nlines; ++i) {
        const Point& from = *fig.lines[i].from;
        const Point& to = *fig.lines[i].to;
        aalineRGBA(surface, static_cast<Sint16>(from.x >> 16), static_cast<Sint16>(from.y >> 16),
                   static_cast<Sint16>(to.x >> 16), static_cast<Sint16>(to.y >> 16), 255, 255, 255, 255);
    }
}

void draw_compound(SDL_Surface* surface, const Compound& comp) {
    for (int32_t i = 0; i < comp.nmodels; ++i) draw_figure(surface, comp.figures[i]);
}
