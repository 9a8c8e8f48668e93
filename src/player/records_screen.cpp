// SPDX-License-Identifier: MIT
#include "records_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "best_scores.h"
#include "console/config.h"
#include "console/level.h"
#include "console/menu.h"
#include "desktop/data_file.h"
#include "front_end.h"
#include "level_records.h"
#include "replay.h"
#include "replay_file.h"
#include "replay_modes.h"

namespace {

bool regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The score a run file says it made, -1 when it cannot be read.
int32_t run_score(const std::string& path) {
    ReplaySource source;
    Replay replay;
    std::string error;
    if (!replay_open(source, path.c_str(), error)) return -1;
    const bool read = replay_read_header(source, replay, error);
    replay_close(source);
    return read ? replay.score : -1;
}

// "level_1_scouts" as "1 scouts".
std::string shown_name(const std::string& name, std::size_t skip) {
    std::string s = name.size() > skip ? name.substr(skip) : name;
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

void make_text(RecordRow& r) {
    r.score[0] = r.won_text[0] = r.par_text[0] = '\0';
    if (r.campaign) {
        std::snprintf(r.text, sizeof r.text, "%s", shown_name(r.name, 9).c_str());
        std::snprintf(r.score, sizeof r.score, "total %d", r.best);
        std::snprintf(r.won_text, sizeof r.won_text, "%s", r.won ? "all" : "");
        return;
    }
    std::snprintf(r.text, sizeof r.text, "%s", shown_name(r.name, 6).c_str());
    char best[16] = "-", required[16] = "-";
    if (r.best != NO_BEST) std::snprintf(best, sizeof best, "%d", r.best);
    if (r.required >= 0) std::snprintf(required, sizeof required, "%d", r.required);
    std::snprintf(r.score, sizeof r.score, "%s / %s", best, required);
    std::snprintf(r.won_text, sizeof r.won_text, "%s", r.won ? "won" : "-");
    if (r.par >= 0) std::snprintf(r.par_text, sizeof r.par_text, "%d", r.par);
}

struct Records {
    std::string prefix;
    std::vector<RecordRow> rows;
    int row = 0;     // a level's row
    int action = 0;  // RecordAction chosen on it
    int first = 0;   // first row shown
    SDL_Surface* screen = nullptr;
    bool open = true;
    char footer[128] = "";
};

constexpr int ROWS_SHOWN = 19;
constexpr int ROW_HEIGHT = 9;
constexpr int COLUMN_SCORE = 150, COLUMN_WON = 232, COLUMN_PAR = 276;
const char* const ACTION_NAMES[] = {"watch best", "watch last", "watch par", "play from here"};

void refresh(Records& r) { r.rows = record_rows(r.prefix.c_str(), records_scores(), replays_directory()); }

bool any_level(const Records& r) {
    return std::any_of(r.rows.begin(), r.rows.end(), [](const RecordRow& x) { return !x.campaign; });
}

void step_row(Records& r, int direction) {
    const int n = static_cast<int>(r.rows.size());
    if (!any_level(r)) return;
    int i = r.row;
    do {
        i = (i + direction + n) % n;
    } while (r.rows[i].campaign);
    r.row = i;
    // Each row starts at the first thing it offers.
    r.action = 0;
}

void step_action(Records& r, int direction) {
    const RecordRow& row = r.rows[r.row];
    const int n = static_cast<int>(RecordAction::count);
    for (int k = 1; k <= n; ++k) {
        const int a = ((r.action + direction * k) % n + n) % n;
        if (record_action_open(row, static_cast<RecordAction>(a))) {
            r.action = a;
            return;
        }
    }
}

void keep_in_view(Records& r) {
    // The campaign's heading shows with its first level.
    const int top = r.row > 0 && r.rows[r.row - 1].campaign ? r.row - 1 : r.row;
    if (top < r.first) r.first = top;
    if (r.row >= r.first + ROWS_SHOWN) r.first = r.row - ROWS_SHOWN + 1;
}

// A run watched as -p plays it, without the frame-rate lines.
void watch(SDL_Surface* screen, const Records& r, const std::string& file) {
    Replay replay;
    Level level{};
    std::string found, error;
    if (load_replay(file.c_str(), r.prefix.c_str(), replay, level, found, error) != 0) {
        std::fprintf(stderr, "volley: %s: %s\n", file.c_str(), error.c_str());
        free_level(level);
        return;
    }
    records_level(found.c_str());
    records_attempt();
    replay_play(replay);
    play_loaded_run(screen, level);
    replay_stop();
    free_level(level);
    SDL_FillRect(screen, nullptr, 0);
}

// The campaign played from one of its levels on, as the campaign menu
// plays it from its first.
void play_from(SDL_Surface* screen, const Records& r, const RecordRow& row) {
    const RecordRow* heading = nullptr;
    for (const RecordRow& x : r.rows)
        if (x.campaign && x.campaign_index == row.campaign_index) heading = &x;
    if (heading == nullptr) return;
    const std::string list = r.prefix + heading->name;
    LevelNames names{};
    int32_t count = 0;
    if (read_level_list(list.c_str(), names, count) != 0) return;
    count = std::clamp(count, 0, MAX_LEVELS);
    front_main_menu(false);
    char path[PATH_SIZE];
    for (int i = row.level_index; i < count; ++i) {
        if (window_close_requested()) break;
        if (!make_path(path, r.prefix.c_str(), names[i], LEVEL_NAME_SIZE)) continue;
        std::printf("Level %i: %s\n", i, path);
        Level level{};
        replay_load_begin();
        const bool read = read_level(path, level, r.prefix.c_str()) == 0;
        replay_load_end(path, read);
        if (!read) {
            free_level(level);
            continue;
        }
        records_level(path);
        const int result = run_level_menu(screen, level, r.prefix.c_str(), i < count - 1 ? 1 : 0);
        free_level(level);
        if (result != 0) break;
    }
    front_main_menu(true);
    SDL_FillRect(screen, nullptr, 0);
}

void make_footer(Records& r) {
    if (!any_level(r)) {
        std::snprintf(r.footer, sizeof r.footer, "no campaign found   %s: back", back_word());
        return;
    }
    const RecordRow& row = r.rows[r.row];
    if (!record_action_open(row, static_cast<RecordAction>(r.action))) step_action(r, 1);
    if (!record_action_open(row, static_cast<RecordAction>(r.action))) {
        std::snprintf(r.footer, sizeof r.footer, "nothing to watch yet   %s: back", back_word());
        return;
    }
    std::snprintf(r.footer, sizeof r.footer, "< %s >   %s: go   %s: back", ACTION_NAMES[r.action], act_word(),
                  back_word());
}

bool input(void* p, FrontInput in, const SDL_Event&) {
    Records& r = *static_cast<Records*>(p);
    switch (in) {
    case FrontInput::up: step_row(r, -1); break;
    case FrontInput::down: step_row(r, +1); break;
    case FrontInput::left: step_action(r, -1); break;
    case FrontInput::right: step_action(r, +1); break;
    case FrontInput::select: {
        if (!any_level(r)) break;
        const RecordRow row = r.rows[r.row];
        const auto action = static_cast<RecordAction>(r.action);
        if (!record_action_open(row, action)) break;
        const std::string runs = replays_directory();
        if (action == RecordAction::watch_best) watch(r.screen, r, runs + "/" + replay_file_name(row.name, "best"));
        if (action == RecordAction::watch_last) watch(r.screen, r, runs + "/" + replay_file_name(row.name, "last"));
        if (action == RecordAction::watch_par) watch(r.screen, r, r.prefix + "par/" + row.name + ".replay");
        if (action == RecordAction::play) {
            play_from(r.screen, r, row);
            refresh(r);
        }
        if (window_close_requested()) return false;
        break;
    }
    case FrontInput::back:
    case FrontInput::records:
    case FrontInput::window_close: return false;
    default: return true;
    }
    keep_in_view(r);
    make_footer(r);
    return true;
}

void draw(SDL_Surface* screen, void* p) {
    const Records& r = *static_cast<const Records*>(p);
    front_heading(screen, 3, 12, "records");
    front_text(screen, COLUMN_SCORE, 20, 5, "best / asks", INK_DIM);
    front_text(screen, COLUMN_WON, 20, 5, "won", INK_DIM);
    front_text(screen, COLUMN_PAR, 20, 5, "par", INK_DIM);
    const int last = std::min(static_cast<int>(r.rows.size()), r.first + ROWS_SHOWN);
    for (int i = r.first; i < last; ++i) {
        const RecordRow& row = r.rows[i];
        const int y = 30 + (i - r.first) * ROW_HEIGHT;
        const bool chosen = i == r.row;
        const Ink ink = row.campaign ? INK_WHITE : chosen ? INK_GOAL : row.won ? INK_WON : INK_PLAIN;
        if (chosen) front_text(screen, 6, y, 6, ">", INK_GOAL);
        front_text(screen, row.campaign ? 14 : 22, y, 6, row.text, ink);
        front_text(screen, COLUMN_SCORE, y, 6, row.score, ink);
        front_text(screen, COLUMN_WON, y, 6, row.won_text, ink);
        front_text(screen, COLUMN_PAR, y, 6, row.par_text, ink);
    }
    front_text_centred(screen, 160, 228, 6, r.footer, INK_DIM);
}

}  // namespace

int32_t level_required_score(const char* path) {
    FILE* file = open_data_file(path);
    if (file == nullptr) return -1;
    char buffer[LINE_BUFFER];
    int32_t score = -1;
    // The score is set among the level's first lines, before its changes.
    while (get_line(buffer, file) != nullptr) {
        if (std::strncmp(buffer, "changes", 7) == 0) break;
        if (std::strncmp(buffer, "score", 5) == 0) score = text_to_int(buffer + 5);
    }
    std::fclose(file);
    return score;
}

std::vector<RecordRow> record_rows(const char* prefix, const BestScores& scores, const std::string& runs_dir) {
    std::vector<RecordRow> rows;
    std::vector<std::string> campaigns;
    if (list_data_files(prefix, campaign_file, campaigns) != 0) return rows;
    int c = 0;
    for (const std::string& campaign : campaigns) {
        const std::string list = std::string(prefix) + campaign;
        LevelNames names{};
        int32_t count = 0;
        if (read_level_list(list.c_str(), names, count) != 0) continue;
        count = std::clamp(count, 0, MAX_LEVELS);
        RecordRow heading{};
        heading.campaign = true;
        heading.name = campaign;
        heading.campaign_index = c;
        heading.best = 0;
        heading.won = count > 0;
        const std::size_t at = rows.size();
        rows.push_back(heading);
        bool reached = true;
        for (int i = 0; i < count; ++i) {
            RecordRow r{};
            r.name = names[i];
            r.campaign_index = c;
            r.level_index = i;
            r.best = best_score(scores, r.name.c_str());
            r.won = level_ever_won(scores, r.name.c_str());
            r.required = level_required_score((std::string(prefix) + r.name).c_str());
            r.par = run_score(std::string(prefix) + "par/" + r.name + ".replay");
            // A level is reached once the one before it was won, or once it
            // was played at all.
            r.reached = reached || r.best != NO_BEST;
            reached = r.won;
            r.has_best_run = regular_file(runs_dir + "/" + replay_file_name(r.name, "best"));
            r.has_last_run = regular_file(runs_dir + "/" + replay_file_name(r.name, "last"));
            if (r.best > 0) rows[at].best += r.best;
            rows[at].won = rows[at].won && r.won;
            make_text(r);
            rows.push_back(r);
        }
        make_text(rows[at]);
        ++c;
    }
    return rows;
}

bool record_action_open(const RecordRow& row, RecordAction action) {
    if (row.campaign) return false;
    switch (action) {
    case RecordAction::watch_best: return row.has_best_run;
    case RecordAction::watch_last: return row.has_last_run;
    case RecordAction::watch_par: return row.par >= 0;
    case RecordAction::play: return row.reached;
    default: return false;
    }
}

int64_t show_records(SDL_Surface* screen, const char* prefix) {
    Records r;
    r.prefix = prefix;
    r.screen = screen;
    refresh(r);
    step_row(r, +1);
    keep_in_view(r);
    make_footer(r);
    return run_front_screen(screen, FrontScreen{&r, input, draw});
}
