// SPDX-License-Identifier: MIT
#include "level_records.h"

#include <cstring>

#include "best_scores.h"
#include "hud.h"
#include "settings.h"

namespace {

// The bests, the mute setting and the settings' lines all live in this one object: a change below
// goes in here and is saved before the function returns.
BestScores scores;
// Empty means no level, and then no best is looked up or recorded.
char current[256] = "";

}  // namespace

void records_open() {
    // The load comes first, since settings_start works from the scores object it fills.
    best_scores_load(scores);
    settings_start(scores.settings, scores_path(scores).c_str());
}

void records_level(const char* path) {
    const char* key = path != nullptr ? level_key(path) : "";
    std::strncpy(current, key, sizeof current - 1);
    // strncpy writes no NUL when the key is 255 bytes or longer.
    current[sizeof current - 1] = '\0';
}

void records_attempt() { hud_level_begin(current[0] != '\0' ? best_score(scores, current) : HUD_NO_BEST); }

bool records_result(int score, int required) {
    // Read before the new score goes in, so the result screen gets the best that stood before this
    // attempt.
    const int before = current[0] != '\0' ? best_score(scores, current) : HUD_NO_BEST;
    bool new_best = false;
    if (current[0] != '\0') {
        new_best = best_scores_record(scores, current, score, score >= required);
        // Saved before anything else can happen: a window closed or a signal
        // during the result screen loses nothing.
        best_scores_save(scores);
    }
    hud_result_begin(score, required, before, new_best);
    return new_best;
}

void records_result_done() { hud_result_end(); }

bool records_muted() { return best_scores_muted(scores); }

bool records_toggle_mute() {
    const bool muted = !best_scores_muted(scores);
    best_scores_set_muted(scores, muted);
    best_scores_save(scores);
    return muted;
}

void records_keep_settings(const std::vector<SettingLine>& lines) {
    best_scores_set_settings(scores, lines);
    best_scores_save(scores);
}
