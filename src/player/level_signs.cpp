// SPDX-License-Identifier: MIT
#include "level_signs.h"

#include <cstdio>
#include <cstring>

#include <SDL_gfxPrimitives.h>

#include "console/level.h"
#include "desktop/data_file.h"
#include "sound.h"
#include "vector_text.h"

namespace {

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;
constexpr int MARKER_INSET = 6;
constexpr uint32_t FADE_IN = 12;
constexpr uint32_t FADE_OUT = 30;
constexpr int COMMENT_LINES = 3;
constexpr int LINE_SIZE = 96;
constexpr int NAME_SIZE = 12;    // font size of the level's name
constexpr int COMMENT_SIZE = 6;  // and of its comment
// The band of the introduction: below the score and above the middle.
constexpr int NAME_Y = 45;
constexpr int COMMENT_Y = 66;
constexpr int COMMENT_STEP = 12;

char title[64] = "";
char comment[COMMENT_LINES][LINE_SIZE] = {};
int comment_lines = 0;
bool intro = false;
bool watching = false;
int watched_score = 0;

void line(SDL_Surface* s, int x1, int y1, int x2, int y2, Uint8 r, Uint8 g, Uint8 b) {
    lineRGBA(s, static_cast<Sint16>(x1), static_cast<Sint16>(y1), static_cast<Sint16>(x2), static_cast<Sint16>(y2), r,
             g, b, 255);
}

TextColour faded(TextColour c, int brightness) {
    return TextColour{static_cast<Uint8>(c.r * brightness / 255), static_cast<Uint8>(c.g * brightness / 255),
                      static_cast<Uint8>(c.b * brightness / 255)};
}

void draw_intro(SDL_Surface* screen, uint32_t frame) {
    const int level = intro_brightness(frame);
    if (level == 0 || title[0] == '\0') return;
    vector_text_centred(screen, SCREEN_W / 2, NAME_Y, NAME_SIZE, title, faded(SAY_BRIGHT, level));
    for (int i = 0; i < comment_lines; ++i)
        vector_text_centred(screen, SCREEN_W / 2, COMMENT_Y + i * COMMENT_STEP, COMMENT_SIZE, comment[i],
                            faded(SAY_SOFT, level));
}

// An arrowhead at the marker's point, its tip towards the crosshair, in
// the crosshair's own green.
void draw_marker(SDL_Surface* screen, const EdgeMarker& m) {
    const int tx = m.x + m.dx * 5, ty = m.y + m.dy * 5;
    const int bx = m.x - m.dx * 2, by = m.y - m.dy * 2;
    const int px = -m.dy * 4, py = m.dx * 4;
    const auto edge = [&](int x1, int y1, int x2, int y2) {
        aalineRGBA(screen, static_cast<Sint16>(x1), static_cast<Sint16>(y1), static_cast<Sint16>(x2),
                   static_cast<Sint16>(y2), 0, 255, 0, 255);
    };
    edge(tx, ty, bx + px, by + py);
    edge(tx, ty, bx - px, by - py);
    edge(bx + px, by + py, bx - px, by - py);
}

void draw_replay(SDL_Surface* screen) {
    char goal[32];
    std::snprintf(goal, sizeof goal, "GOAL %d", watched_score);
    vector_text(screen, 316 - vector_text_width(6, "REPLAY"), 26, 6, "REPLAY", SAY_BRIGHT);
    vector_text(screen, 316 - vector_text_width(5, goal), 37, 5, goal, SAY_SOFT);
}

}  // namespace

int intro_brightness(uint32_t frame) {
    if (frame == 0 || frame > INTRO_FRAMES) return 0;
    if (frame < FADE_IN) return static_cast<int>(255 * frame / FADE_IN);
    const uint32_t left = INTRO_FRAMES - frame;
    if (left < FADE_OUT) return static_cast<int>(255 * left / FADE_OUT);
    return 255;
}

EdgeMarker edge_marker(int x, int y) {
    EdgeMarker m{false, x, y, 0, 0};
    if (x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H) return m;
    m.shown = true;
    m.dx = x < 0 ? -1 : x >= SCREEN_W ? 1 : 0;
    m.dy = y < 0 ? -1 : y >= SCREEN_H ? 1 : 0;
    const int lo_x = MARKER_INSET, hi_x = SCREEN_W - 1 - MARKER_INSET;
    const int lo_y = MARKER_INSET, hi_y = SCREEN_H - 1 - MARKER_INSET;
    m.x = x < lo_x ? lo_x : x > hi_x ? hi_x : x;
    m.y = y < lo_y ? lo_y : y > hi_y ? hi_y : y;
    return m;
}

bool level_comment(const char* path, char* out, std::size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    FILE* file = path != nullptr ? open_data_file(path) : nullptr;
    if (file == nullptr) return false;
    char buffer[512];
    bool found = false;
    while (!found && std::fgets(buffer, sizeof buffer, file) != nullptr) {
        const bool whole = std::strchr(buffer, '\n') != nullptr;
        if (buffer[0] == '#') {
            const char* start = buffer + 1;
            while (*start == ' ' || *start == '\t') ++start;
            std::size_t len = std::strlen(start);
            while (len > 0 && (start[len - 1] == '\n' || start[len - 1] == '\r' || start[len - 1] == ' ' ||
                               start[len - 1] == '\t'))
                --len;
            if (len >= size) len = size - 1;
            std::memcpy(out, start, len);
            out[len] = '\0';
            found = true;
        }
        // The rest of a line longer than the buffer is not a line of its own.
        while (!whole && std::fgets(buffer, sizeof buffer, file) != nullptr && std::strchr(buffer, '\n') == nullptr) {}
    }
    std::fclose(file);
    return found;
}

void level_title(const char* path, char* out, std::size_t size) {
    if (size == 0) return;
    const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
    const char* name = slash != nullptr ? slash + 1 : path != nullptr ? path : "";
    if (std::strncmp(name, "level_", 6) == 0 && name[6] != '\0') name += 6;
    std::size_t i = 0;
    for (; name[i] != '\0' && i + 1 < size; ++i) out[i] = name[i] == '_' ? ' ' : name[i];
    out[i] = '\0';
}

void signs_level(const char* path) {
    title[0] = '\0';
    comment_lines = 0;
    intro = false;
    if (path == nullptr || path[0] == '\0') return;
    level_title(path, title, sizeof title);
    char text[256];
    if (level_comment(path, text, sizeof text))
        comment_lines = vector_text_wrap(text, COMMENT_SIZE, SCREEN_W - 16, &comment[0][0], LINE_SIZE, COMMENT_LINES);
}

void signs_attempt() { intro = title[0] != '\0'; }

void signs_watching(bool on, int score) {
    watching = on;
    watched_score = score;
}

void signs_muted(SDL_Surface* screen) {
    if (screen == nullptr || !sound_muted()) return;
    // A loudspeaker, crossed out, in the bottom right corner.
    const Uint8 r = SAY_SOFT.r, g = SAY_SOFT.g, b = SAY_SOFT.b;
    const int x = 302, y = 226;
    line(screen, x, y + 3, x + 3, y + 3, r, g, b);
    line(screen, x, y + 8, x + 3, y + 8, r, g, b);
    line(screen, x, y + 3, x, y + 8, r, g, b);
    line(screen, x + 3, y + 3, x + 7, y, r, g, b);
    line(screen, x + 3, y + 8, x + 7, y + 11, r, g, b);
    line(screen, x + 7, y, x + 7, y + 11, r, g, b);
    line(screen, x + 10, y + 2, x + 15, y + 9, r, g, b);
    line(screen, x + 10, y + 9, x + 15, y + 2, r, g, b);
}

void signs_draw(SDL_Surface* screen, const LevelRun& run, bool result) {
    if (screen == nullptr) return;
    if (!result && intro) draw_intro(screen, run.frame);
    const EdgeMarker m = edge_marker(fixed_int(run.crosshair.x), fixed_int(run.crosshair.y));
    if (m.shown) draw_marker(screen, m);
    if (!result && watching) draw_replay(screen);
    signs_muted(screen);
}

void signs_menu_draw(SDL_Surface* screen) { signs_muted(screen); }
