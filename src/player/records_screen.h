// SPDX-License-Identifier: MIT
// The records screen: each campaign with its levels in order, each level's
// best score against the score it asks for, whether it was ever won and the
// par run's score, and the campaign's total of bests. From a level's row the
// player's best run, last run or the par run is watched, or the campaign is
// played again from that level once the player has reached it; the screen
// comes back at the same row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "front_kit.h"

struct BestScores;

struct RecordRow {
    bool campaign;       // a campaign's heading, else one of its levels
    std::string name;    // the campaign's or level's file name
    int campaign_index;  // of its campaign among the rows' campaigns
    int level_index;     // in its campaign
    int32_t best;        // NO_BEST when never finished; a heading: the total
    int32_t required;    // -1 when the level cannot be read
    bool won;            // ever won; a heading: every level won
    int32_t par;         // the par run's score, -1 without one
    bool reached;        // its campaign can be played from here
    bool has_best_run, has_last_run;
    // As shown: the name, the best against the score asked for, won, the par.
    char text[48], score[40], won_text[8], par_text[16];
};

// The rows of every campaign in the data directory prefix, with the bests
// of scores, the par runs of prefix/par/ and the player's runs in runs_dir.
std::vector<RecordRow> record_rows(const char* prefix, const BestScores& scores, const std::string& runs_dir);

// What can be done from a level's row.
enum class RecordAction : uint8_t { watch_best, watch_last, watch_par, play, count };
bool record_action_open(const RecordRow& row, RecordAction action);

// Shown until Escape, q, the records key or the window's close.
int64_t show_records(SDL_Surface* screen, const char* prefix);

// The score a level file asks for (its "score" line), -1 when there is none.
int32_t level_required_score(const char* path);
