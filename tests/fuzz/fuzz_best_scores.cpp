// SPDX-License-Identifier: MIT
// The best-scores file: whatever it holds, what is read is written back so
// that reading it again gives the same record and the same text.
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "player/best_scores.h"

namespace {

// Kept lines are written back grouped after the line each followed, so a
// second reading lists them in that order: the same lines, in the same
// order within each group.
std::vector<KeptLine> grouped(std::vector<KeptLine> kept) {
    std::stable_sort(kept.begin(), kept.end(), [](const KeptLine& a, const KeptLine& b) {
        return std::tie(a.after, a.level) < std::tie(b.after, b.level);
    });
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BestScores first;
    best_scores_parse(first, reinterpret_cast<const char*>(data), size);
    const std::string text = best_scores_text(first);
    BestScores second;
    const ScoresParse again = best_scores_parse(second, text.data(), text.size());
    if (again.status != ScoresText::READ) std::abort();
    if (second.levels.size() != first.levels.size() || second.version_extra != first.version_extra ||
        grouped(second.kept) != grouped(first.kept) || second.muted != first.muted ||
        second.muted_extra != first.muted_extra || second.minor != first.minor)
        std::abort();
    for (std::size_t i = 0; i < first.levels.size(); ++i) {
        const BestEntry &a = first.levels[i], &b = second.levels[i];
        if (a.level != b.level || a.best != b.best || a.won != b.won || a.extra != b.extra || a.best < 0) std::abort();
    }
    if (best_scores_text(second) != text) std::abort();
    return 0;
}
