#pragma once
// The win rates of the shipped levels as curves over the level number: one
// curve per player (perfect play, lookahead, greedy, random), rates from 0 to 100 %.
#include <string>
#include <vector>

#include "levels/LevelPreview.h"

namespace clearlot::levels {

struct DifficultyPoint {
    int level = 0;
    double perfect = 0;  // win rates in [0, 1]
    double greedy = 0;
    double random = 0;
    double lookahead = 0;
};

// Points in level order; `caption` is printed under the title (upper-case
// letters, digits and a few signs; other characters are left blank).
Image PlotDifficulty(const std::vector<DifficultyPoint>& points, const std::string& caption);

// Spearman's rank correlation of two equally long series, ties given their
// mean rank; 0 when either series is constant or has fewer than two entries.
double RankCorrelation(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace clearlot::levels
