#pragma once
// Splits a list of shapes, drawn in its order, into runs that one program
// draws. A software rasteriser works out every branch of a shader for every
// pixel, so a program that can draw any kind of shape costs the most
// expensive kind over every pixel of every shape; programs of their own for
// the cheap kinds, drawn in runs that keep the painter's order, leave the
// picture as it was.
#include <cstddef>
#include <vector>

namespace clearlot::render {

struct DrawRun {
    int program = 0;
    std::size_t first = 0, count = 0;  // in items

    bool operator==(const DrawRun&) const = default;
};

// Consecutive items of the same program go out as one run; programOf(i)
// names the program of item i.
template <typename ProgramOf>
std::vector<DrawRun> SplitRuns(std::size_t count, ProgramOf programOf) {
    std::vector<DrawRun> runs;
    for (std::size_t i = 0; i < count; ++i) {
        int program = programOf(i);
        if (!runs.empty() && runs.back().program == program) ++runs.back().count;
        else runs.push_back({program, i, 1});
    }
    return runs;
}

}  // namespace clearlot::render
