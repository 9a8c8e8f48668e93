// SPDX-License-Identifier: MIT
// Heads-up display over a level: the score against the score the level asks
// for, the time left, the lock slots, what the last volley scored and the
// level's best; over a result level, the final score of the level just
// played. Drawn in flat segment digits and letters of its own, so it needs no
// font files, with opaque horizontal and vertical strokes wherever it can:
// those are the cheap lines to draw.
#pragma once

#include <cstdint>

#include <SDL.h>

struct LevelRun;

constexpr int HUD_NO_BEST = -1;

// The next level played is this one, with this best (HUD_NO_BEST for none).
void hud_level_begin(int best);
// The next levels played are the result screen of a level that scored
// score of required; new_best when it beat the level's best.
void hud_result_begin(int score, int required, int best, bool new_best);
void hud_result_end();
// The result screen also says that the run was kept as the level's best run.
void hud_result_run_kept();
// The result screen is the end of a campaign: its total and its best total.
void hud_result_campaign(int total, int best_total);

// A line over the top of the levels played from now on ("DEMO 1 SCOUTS"),
// null for none.
void hud_caption(const char* text);

// The volume (0 to 10) was just changed: shown for a second, last over the
// display.
void hud_volume_changed(int volume);

// Over the frame being played, after everything else of the frame. fired is
// the number of sprites this frame's volley destroyed.
void hud_draw(SDL_Surface* screen, const LevelRun& run, uint32_t fired);

// Flat text in the display's own letters: digits, A to Z, space, '/', '+'
// and '-'; lower case is drawn as upper case, anything else as a
// space. Cells are w by h pixels with a gap of w / 2 + 1 between them.
void hud_text(SDL_Surface* screen, int x, int y, int w, int h, const char* text, Uint8 r, Uint8 g, Uint8 b);
int hud_text_width(int w, const char* text);

// The strokes of one character, "x1y1x2y2" on a 4 x 6 grid, space apart.
const char* hud_strokes(char c);
