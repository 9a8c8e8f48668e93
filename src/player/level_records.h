// SPDX-License-Identifier: MIT
// What the game flow tells the player's records: which level is played, how
// it ended. The level's best goes on the heads-up display, a better score is
// kept and saved at once, and the result screen learns whether it was a new
// best. Also the mute setting, kept with the bests.
#pragma once

#include <vector>

// Reads the player's records and settings (at start-up, before the first
// level); a bad settings line is named on standard error.
void records_open();
// The level about to be played, by the path it was read from.
void records_level(const char* path);
struct Level;
// The same for a level just read: a file with no init section is played as
// read but is not a level, and nothing of it is kept (told on standard error).
void records_level(const char* path, const Level& level);
// The levels played next are the levels of this campaign (a level list's
// path), in order.
void records_campaign(const char* list_path);
// The level about to be played is index of the campaign's count levels
// (after records_level, which forgets it: a level chosen alone is in no
// campaign).
void records_list_level(int index, int count);
// An attempt at that level starts: its best goes on the display.
void records_attempt();
// The attempt ended with score of required: a better score is kept and
// saved; the result screen that follows shows how it went (and, for a
// campaign's last level won, the campaign's total and best total, the best
// kept and saved). Returns whether the score was a new best.
bool records_result(int score, int required);
// The result screen is over.
void records_result_done();

bool records_muted();
// Switches the mute setting and keeps it for the next run; returns the new one.
bool records_toggle_mute();

struct BestScores;
// The player's bests as they stand now.
const BestScores& records_scores();

struct SettingLine;
// Keeps the settings' lines for the next run (saved at once).
void records_keep_settings(const std::vector<SettingLine>& lines);
