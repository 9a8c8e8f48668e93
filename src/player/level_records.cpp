// SPDX-License-Identifier: MIT
#include "level_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "best_scores.h"
#include "console/config.h"
#include "hud.h"
#include "level_signs.h"
#include "settings.h"

namespace {

// The bests, the mute setting and the settings' lines all live in this one object: a change below
// goes in here and is saved before the function returns.
BestScores scores;
// Empty means no level, and then no best is looked up or recorded.
char current[256] = "";

// A save that failed (the lock busy, the disk full) is tried once more as
// the game ends, while the bests are still in memory.
void save_at_exit() {
    if (!scores.changed || scores.read_only) return;
    if (!best_scores_save(scores))
        std::fprintf(stderr, "volley: %s could not be saved before the game ended; this run's best scores are lost\n",
                     scores_path(scores).c_str());
}

// The campaign being played: its list's name, the place of the current
// level in it, and the total of the levels won in this play through.
struct Campaign {
    char list[256];
    int index;  // -1: the current level is in no campaign
    int count;
    int total;
    int won;  // levels won in this play through, from its first
};
Campaign campaign{"", -1, 0, 0, 0};

// Saves now; a failure is tried again as the game ends. (Hooked at the first
// failure, after the display's own exit handlers, so it runs before them.)
void save() {
    static bool hooked = false;
    if (best_scores_save(scores) || hooked) return;
    std::atexit(save_at_exit);
    hooked = true;
}

}  // namespace

void records_open() {
    // The load comes first, since settings_start works from the scores object it fills.
    best_scores_load(scores);
    settings_start(scores.settings, scores_path(scores).c_str());
}

void records_level(const char* path) {
    const char* key = path != nullptr ? level_key(path) : "";
    std::strncpy(current, key, sizeof current - 1);
    current[sizeof current - 1] = '\0';
    campaign.index = -1;
    signs_level(path);
}

void records_level(const char* path, const Level& level) {
    records_level(path);
    if (level.without_init == 0) return;
    current[0] = '\0';
    std::fprintf(stderr,
                 "volley: %s has no init section: it is not a level, so neither its score nor its run is kept\n",
                 shown_name(path != nullptr ? path : "?").c_str());
}

void records_campaign(const char* list_path) {
    const char* key = list_path != nullptr ? level_key(list_path) : "";
    std::strncpy(campaign.list, key, sizeof campaign.list - 1);
    campaign.list[sizeof campaign.list - 1] = '\0';
    campaign.index = -1;
    campaign.total = 0;
    campaign.won = 0;
}

void records_list_level(int index, int count) {
    if (campaign.list[0] == '\0') return;
    // A level skipped (one that could not be read) breaks the play through.
    if (index != campaign.won) campaign.won = -1;
    if (index == 0) {
        campaign.total = 0;
        campaign.won = 0;
    }
    campaign.index = index;
    campaign.count = count;
}

void records_attempt() {
    hud_level_begin(current[0] != '\0' ? best_score(scores, current) : HUD_NO_BEST);
    signs_attempt();
}

bool records_result(int score, int required) {
    const int before = current[0] != '\0' ? best_score(scores, current) : HUD_NO_BEST;
    bool new_best = false;
    if (current[0] != '\0') {
        new_best = best_scores_record(scores, current, score, score >= required);
        // Saved before anything else can happen: a window closed or a signal
        // during the result screen loses nothing.
        save();
    }
    hud_result_begin(score, required, before, new_best);
    if (campaign.index >= 0 && score >= required) {
        campaign.total = static_cast<int>(static_cast<uint32_t>(campaign.total) + static_cast<uint32_t>(score));
        if (campaign.won >= 0) ++campaign.won;
        if (campaign.index == campaign.count - 1) {
            // Only a play through every level from the first is a campaign's total.
            if (campaign.won == campaign.count) {
                best_scores_record_campaign(scores, campaign.list, campaign.total);
                save();
            }
            hud_result_campaign(campaign.total, campaign_best(scores, campaign.list));
        }
    }
    return new_best;
}

void records_result_done() { hud_result_end(); }

const BestScores& records_scores() { return scores; }

bool records_muted() { return best_scores_muted(scores); }

bool records_toggle_mute() {
    const bool muted = !best_scores_muted(scores);
    best_scores_set_muted(scores, muted);
    save();
    return muted;
}

void records_keep_settings(const std::vector<SettingLine>& lines) {
    best_scores_set_settings(scores, lines);
    save();
}
