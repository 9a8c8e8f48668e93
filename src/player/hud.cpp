// SPDX-License-Identifier: MIT
#include "hud.h"

#include <cctype>
#include <cstdio>

#include <SDL_gfxPrimitives.h>

#include "console/level.h"
#include "level_signs.h"
#include "vector_text.h"

namespace {

// Each character is a list of strokes on a grid 4 wide and 6 tall, written
// "x1y1x2y2" with spaces between. Digits and the letters the display shows in
// play keep to horizontal and vertical strokes where they can.
constexpr const char* DIGIT_STROKES[10] = {
    "0040 4046 4606 0600",       // 0
    "2026 1120",                 // 1
    "0040 4043 4303 0306 0646",  // 2
    "0040 4046 0646 1343",       // 3
    "0003 0343 4046",            // 4
    "4000 0003 0343 4346 4606",  // 5
    "4000 0006 0646 4643 4303",  // 6
    "0040 4046",                 // 7
    "0040 4046 4606 0600 0343",  // 8
    "0343 0300 0040 4046 0646",  // 9
};

constexpr const char* LETTER_STROKES[26] = {
    "0601 0110 1030 3041 4146 0343",                      // A
    "0006 0030 3041 4142 4233 0333 3344 4445 4536 3606",  // B
    "4000 0006 0646",                                     // C
    "0006 0030 3041 4145 4536 3606",                      // D
    "4000 0006 0646 0333",                                // E
    "4000 0006 0333",                                     // F
    "4000 0006 0646 4643 4323",                           // G
    "0006 4046 0343",                                     // H
    "1030 2026 1636",                                     // I
    "4045 4536 3616 1605",                                // J
    "0006 0340 0346",                                     // K
    "0006 0646",                                          // L
    "0600 0023 2340 4046",                                // M
    "0600 0046 4640",                                     // N
    "1030 3041 4145 4536 3616 1605 0501 0110",            // O
    "0600 0040 4043 4303",                                // P
    "1030 3041 4145 4536 3616 1605 0501 0110 2446",       // Q
    "0600 0040 4043 4303 2346",                           // R
    "4000 0003 0343 4346 4606",                           // S
    "0040 2026",                                          // T
    "0006 0646 4640",                                     // U
    "0026 2640",                                          // V
    "0006 0623 2346 4640",                                // W
    "0046 4006",                                          // X
    "0023 4023 2326",                                     // Y
    "0040 4006 0646",                                     // Z
};

struct Colour {
    Uint8 r, g, b;
};
constexpr Colour PLAIN{110, 170, 255};
constexpr Colour DIM{70, 105, 160};
constexpr Colour GOAL{255, 200, 40};

constexpr int POPUP_FRAMES = 60;
constexpr int MAX_SLOTS = 36;  // as many as fit along the bottom edge

struct Result {
    bool active;
    int score;
    int required;
    int best;
    bool new_best;
    bool run_kept;  // kept as the level's best run
    bool campaign;  // the last level of a campaign, won
    int campaign_total;
    int campaign_best;
};

int level_best = HUD_NO_BEST;
Result result{};
// The volume is shown for a second after each change, over whatever screen
// is played.
constexpr Uint32 VOLUME_SHOWN_MS = 1000;
constexpr int VOLUME_STEPS = 10;
int volume_shown = -1;
Uint32 volume_since = 0;
char caption[48] = "";
int popup_value = 0;
int popup_left = 0;
int popup_x = 0;
int popup_y = 0;

void stroke(SDL_Surface* screen, int x1, int y1, int x2, int y2, Colour c) {
    aalineRGBA(screen, static_cast<Sint16>(x1), static_cast<Sint16>(y1), static_cast<Sint16>(x2),
               static_cast<Sint16>(y2), c.r, c.g, c.b, 255);
}

void text(SDL_Surface* screen, int x, int y, int w, int h, const char* s, Colour c) {
    hud_text(screen, x, y, w, h, s, c.r, c.g, c.b);
}

void text_centred(SDL_Surface* screen, int cx, int y, int w, int h, const char* s, Colour c) {
    text(screen, cx - hud_text_width(w, s) / 2, y, w, h, s, c);
}

// A box of w x h pixels, filled with horizontal strokes when full.
void slot(SDL_Surface* screen, int x, int y, int w, int h, bool full, Colour c) {
    stroke(screen, x, y, x + w, y, c);
    stroke(screen, x, y + h, x + w, y + h, c);
    stroke(screen, x, y, x, y + h, c);
    stroke(screen, x + w, y, x + w, y + h, c);
    if (full)
        for (int k = y + 2; k <= y + h - 2; ++k) stroke(screen, x + 2, k, x + w - 2, k, c);
}

void tick(SDL_Surface* screen, int x, int y, Colour c) {
    stroke(screen, x, y + 4, x + 3, y + 7, c);
    stroke(screen, x + 3, y + 7, x + 9, y + 1, c);
}

void draw_result(SDL_Surface* screen) {
    char line[48];
    std::snprintf(line, sizeof line, "SCORE %d/%d", result.score, result.required);
    const bool won = result.score >= result.required;
    text_centred(screen, 160, 186, 8, 14, line, won ? GOAL : PLAIN);
    if (result.campaign) {
        vector_text_centred(screen, 160, 150, 8, "CAMPAIGN COMPLETE", SAY_BRIGHT);
        if (result.campaign_best >= 0)
            std::snprintf(line, sizeof line, "TOTAL %d   BEST TOTAL %d", result.campaign_total, result.campaign_best);
        else
            std::snprintf(line, sizeof line, "TOTAL %d", result.campaign_total);
        vector_text_centred(screen, 160, 164, 6, line, SAY_SOFT);
    }
    if (result.run_kept) vector_text_centred(screen, 160, 229, 5, "BEST RUN KEPT", SAY_BRIGHT);
    if (result.new_best) {
        // A lost level's best is no win to celebrate.
        text_centred(screen, 160, 210, 6, 10, won ? "NEW BEST" : "BEST SO FAR", GOAL);
    } else if (result.best >= 0) {
        std::snprintf(line, sizeof line, "BEST %d", result.best);
        text_centred(screen, 160, 210, 6, 10, line, DIM);
    }
}

}  // namespace

const char* hud_strokes(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= '0' && u <= '9') return DIGIT_STROKES[u - '0'];
    if (std::isalpha(u)) return LETTER_STROKES[std::toupper(u) - 'A'];
    switch (c) {
    case '/': return "4006";
    case '+': return "2125 0343";
    case '-': return "1333";
    default: return "";
    }
}

int hud_text_width(int w, const char* s) {
    int n = 0;
    for (const char* p = s; *p != '\0'; ++p) ++n;
    return n == 0 ? 0 : n * w + (n - 1) * (w / 2 + 1);
}

void hud_text(SDL_Surface* screen, int x, int y, int w, int h, const char* s, Uint8 r, Uint8 g, Uint8 b) {
    const Colour c{r, g, b};
    for (const char* p = s; *p != '\0'; ++p) {
        const char* k = hud_strokes(*p);
        while (k[0] != '\0') {
            const int x1 = k[0] - '0', y1 = k[1] - '0', x2 = k[2] - '0', y2 = k[3] - '0';
            stroke(screen, x + x1 * w / 4, y + y1 * h / 6, x + x2 * w / 4, y + y2 * h / 6, c);
            k += k[4] == ' ' ? 5 : 4;
        }
        x += w + w / 2 + 1;
    }
}

namespace {

// A row of ten cells, lit up to the volume, on a dark patch in the bottom
// right corner (above the lock slots, which may run that far).
void draw_volume(SDL_Surface* screen) {
    if (volume_shown < 0 || SDL_GetTicks() - volume_since >= VOLUME_SHOWN_MS) return;
    const int x = 316 - (VOLUME_STEPS * 5 - 1), y = 216;
    const int label = hud_text_width(3, "VOL");
    SDL_Rect patch{static_cast<Sint16>(x - label - 7), static_cast<Sint16>(y - 3),
                   static_cast<Uint16>(label + VOLUME_STEPS * 5 + 9), 13};
    SDL_FillRect(screen, &patch, SDL_MapRGB(screen->format, 0, 0, 0));
    text(screen, x - label - 4, y + 1, 3, 5, "VOL", DIM);
    for (int i = 0; i < VOLUME_STEPS; ++i) {
        const Colour c = i < volume_shown ? GOAL : DIM;
        if (i < volume_shown) {
            SDL_Rect cell{static_cast<Sint16>(x + i * 5), static_cast<Sint16>(y), 4, 7};
            SDL_FillRect(screen, &cell, SDL_MapRGB(screen->format, c.r, c.g, c.b));
        } else {
            stroke(screen, x + i * 5, y + 6, x + i * 5 + 3, y + 6, c);
        }
    }
}

}  // namespace

void hud_volume_changed(int volume) {
    volume_shown = volume;
    volume_since = SDL_GetTicks();
}

void hud_caption(const char* text) { std::snprintf(caption, sizeof caption, "%s", text != nullptr ? text : ""); }

void hud_level_begin(int best) {
    level_best = best;
    popup_left = 0;
}

void hud_result_begin(int score, int required, int best, bool new_best) {
    result = Result{true, score, required, best, new_best, false, false, 0, 0};
}

void hud_result_run_kept() { result.run_kept = true; }

void hud_result_campaign(int total, int best_total) {
    result.campaign = true;
    result.campaign_total = total;
    result.campaign_best = best_total;
}

void hud_result_end() { result.active = false; }

void hud_draw(SDL_Surface* screen, const LevelRun& run, uint32_t fired) {
    if (screen == nullptr || run.level == nullptr) return;
    if (result.active) {
        draw_result(screen);
        draw_volume(screen);
        signs_draw(screen, run, true);
        return;
    }
    const Level& level = *run.level;
    const auto volley = fired * fired;
    const auto score = static_cast<int>(static_cast<uint32_t>(run.total) + volley);
    const bool reached = score >= level.score;

    char line[32];
    std::snprintf(line, sizeof line, "%d/%d", score, level.score);
    text(screen, 4, 5, 6, 10, line, reached ? GOAL : PLAIN);
    if (reached) tick(screen, 6 + hud_text_width(6, line), 6, GOAL);
    if (level_best >= 0) {
        std::snprintf(line, sizeof line, "BEST %d", level_best);
        text(screen, 4, 20, 4, 6, line, DIM);
    }

    // Time left: whole seconds rounded up, and a bar along the top edge.
    const int64_t last = level.last_frame;
    const int64_t left = last > static_cast<int64_t>(run.frame) ? last - static_cast<int64_t>(run.frame) : 0;
    std::snprintf(line, sizeof line, "%d", static_cast<int>((left + 59) / 60));
    text(screen, 316 - hud_text_width(6, line), 5, 6, 10, line, PLAIN);
    if (last > 0 && left > 0) stroke(screen, 0, 0, static_cast<int>(319 * left / last), 0, DIM);

    // One slot per lock the level allows, filled for each lock held.
    const int slots = level.max_targets < MAX_SLOTS ? level.max_targets : MAX_SLOTS;
    for (int i = 0; i < slots; ++i) slot(screen, 4 + i * 8, 230, 5, 5, i < run.locks, i < run.locks ? GOAL : DIM);

    if (caption[0] != '\0') text_centred(screen, 160, 5, 6, 10, caption, GOAL);

    // What a volley scored rises from the crosshair and goes.
    if (fired > 0) {
        popup_value = static_cast<int>(volley);
        popup_left = POPUP_FRAMES;
        popup_x = fixed_int(run.crosshair.x);
        popup_y = fixed_int(run.crosshair.y) - 26;
    }
    if (popup_left > 0) {
        std::snprintf(line, sizeof line, "+%d", popup_value);
        text_centred(screen, popup_x, popup_y - (POPUP_FRAMES - popup_left) / 3, 6, 10, line, GOAL);
        --popup_left;
    }
    draw_volume(screen);
    signs_draw(screen, run, false);
}
