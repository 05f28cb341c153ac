/*
 * Draws win-rate curves into an in-memory RGB image and measures how closely two series agree in
 * order. PlotDifficulty maps levels and rates to pixels with two small functions, then paints back
 * to front on a Canvas: titles and legend, grid and labels, axes, and last the curves. Lines and
 * letters alike end up as filled rectangles written pixel by pixel, so clipping happens in one
 * place. RankCorrelation stands apart from the drawing: it turns both series into ranks and
 * correlates those.
 */
#include "levels/DifficultyPlot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace clearlot::levels {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb kBackground{250, 250, 247};
constexpr Rgb kInk{40, 44, 52};
constexpr Rgb kGrid{222, 224, 228};
constexpr Rgb kPerfect{46, 139, 87};
constexpr Rgb kGreedy{230, 126, 34};
constexpr Rgb kRandom{52, 101, 164};
constexpr Rgb kLookahead{142, 68, 173};

// A 5x7 pixel font: each row of a glyph is five bits, the leftmost the highest.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'%', {0x19, 0x1A, 0x02, 0x04, 0x08, 0x0B, 0x13}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
};

// An image with drawing calls that paint over what is there; nothing is blended, so later calls
// win. Pixels lie row by row from the top, three bytes each in the order red, green, blue.
class Canvas {
public:
    Canvas(int w, int h) {
        img.width = w;
        img.height = h;
        img.rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
        Rect(0, 0, w, h, kBackground);
    }
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
        std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 3;
        img.rgb[i] = c.r;
        img.rgb[i + 1] = c.g;
        img.rgb[i + 2] = c.b;
    }
    void Rect(int x, int y, int w, int h, Rgb c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Put(i, j, c);
    }
    void Line(double xa, double ya, double xb, double yb, Rgb c, int thickness) {
        // At least one step for each pixel of the longer side leaves no gaps, and the added 1
        // keeps n above zero when both ends coincide, so the division below is defined.
        int n = static_cast<int>(std::max(std::fabs(xb - xa), std::fabs(yb - ya))) + 1;
        for (int k = 0; k <= n; ++k) {
            double f = static_cast<double>(k) / n;
            int x = static_cast<int>(std::lround(xa + (xb - xa) * f)) - thickness / 2;
            int y = static_cast<int>(std::lround(ya + (yb - ya) * f)) - thickness / 2;
            Rect(x, y, thickness, thickness, c);
        }
    }
    // Text with its top left corner at (x, y), `scale` pixels per font pixel.
    void Text(int x, int y, const std::string& s, Rgb c, int scale) {
        for (char ch : s) {
            for (const Glyph& g : kFont)
                if (g.c == ch)
                    for (int r = 0; r < 7; ++r)
                        for (int b = 0; b < 5; ++b)
                            if (g.rows[static_cast<std::size_t>(r)] & (0x10 >> b))
                                Rect(x + b * scale, y + r * scale, scale, scale, c);
            // Each character takes six font pixels, five for the glyph and one as a gap; a
            // character without a glyph still moves on and so leaves a blank.
            x += 6 * scale;
        }
    }
    // The gap after the last character is not counted: "LEVEL" at scale 2 is 5 * 12 - 2 = 58
    // pixels.
    static int TextWidth(const std::string& s, int scale) { return static_cast<int>(s.size()) * 6 * scale - scale; }
    Image img;
};

}  // namespace

Image PlotDifficulty(const std::vector<DifficultyPoint>& points, const std::string& caption) {
    constexpr int kW = 1000, kH = 560;
    constexpr int kLeft = 80, kRight = 30, kTop = 96, kBottom = 70;
    const int plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
    Canvas cv(kW, kH);

    int first = points.empty() ? 1 : points.front().level;
    int last = points.empty() ? 1 : points.back().level;
    // Keeps the span at one level or more, as px divides by it. With no points the axis runs from
    // 1 to 2; a lone level 7 gives 7 to 8.
    if (last <= first) last = first + 1;
    auto px = [&](double level) { return kLeft + (level - first) * plotW / (last - first); };
    // Image rows count downwards, so the rate is turned over: 1 lands on y 96, 0.5 on 293 and 0 on
    // 490.
    auto py = [&](double rate) { return kTop + (1.0 - rate) * plotH; };

    cv.Text(kLeft, 16, "WIN RATE BY LEVEL", kInk, 3);
    cv.Text(kLeft, 46, caption, kInk, 2);
    // Legend, right-aligned on the title line.
    struct Entry {
        const char* name;
        Rgb color;
    };
    const Entry legend[] = {
        {"PERFECT PLAY", kPerfect}, {"LOOKAHEAD", kLookahead}, {"GREEDY", kGreedy}, {"RANDOM", kRandom}};
    int lx = kW - kRight;
    // Laid out from the right edge leftwards, so the last entry is placed first; the start index
    // must follow the size of the legend. "RANDOM" is 70 pixels wide and starts at 900, its colour
    // bar at 870, and the next name ends at 846.
    for (int i = 3; i >= 0; --i) {
        lx -= Canvas::TextWidth(legend[i].name, 2);
        cv.Text(lx, 20, legend[i].name, kInk, 2);
        lx -= 30;
        cv.Rect(lx, 24, 22, 6, legend[i].color);
        lx -= 24;
    }

    for (int p = 0; p <= 100; p += 10) {
        int y = static_cast<int>(std::lround(py(p / 100.0)));
        cv.Rect(kLeft, y, plotW + 1, 1, p % 50 == 0 ? Rgb{190, 193, 198} : kGrid);
        std::string label = std::to_string(p) + "%";
        // Right-aligned 10 pixels left of the axis; 7 is half a glyph's height at scale 2, which
        // centres the label on its line.
        cv.Text(kLeft - 10 - Canvas::TextWidth(label, 2), y - 7, label, kInk, 2);
    }
    // Labels every fifth level, every tenth once there are too many to read.
    const int labelStep = last - first > 60 ? 10 : 5;
    for (int l = first; l <= last; ++l) {
        int x = static_cast<int>(std::lround(px(l)));
        // With levels 1 to 40 the labels read 1, 5, 10 and so on: the first level is labelled
        // whatever its number.
        bool major = l == first || l % labelStep == 0;
        cv.Rect(x, kTop + plotH, 1, major ? 8 : 4, kInk);
        if (major) {
            cv.Rect(x, kTop, 1, plotH, kGrid);
            std::string label = std::to_string(l);
            cv.Text(x - Canvas::TextWidth(label, 2) / 2, kTop + plotH + 14, label, kInk, 2);
        }
    }
    // The axes come after the grid so that they cover its lines at 0 % and at the first level.
    cv.Rect(kLeft, kTop, 1, plotH + 1, kInk);
    cv.Rect(kLeft, kTop + plotH, plotW + 1, 1, kInk);
    cv.Text(kLeft + plotW / 2 - Canvas::TextWidth("LEVEL", 2) / 2, kH - 26, "LEVEL", kInk, 2);

    auto curve = [&](double DifficultyPoint::*rate, Rgb color) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            double x = px(points[i].level), y = py(points[i].*rate);
            if (i > 0) cv.Line(px(points[i - 1].level), py(points[i - 1].*rate), x, y, color, 3);
            cv.Rect(static_cast<int>(std::lround(x)) - 3, static_cast<int>(std::lround(y)) - 3, 7, 7, color);
        }
    };
    // Where curves meet, the later one hides the earlier, so perfect play stays on top.
    curve(&DifficultyPoint::random, kRandom);
    curve(&DifficultyPoint::greedy, kGreedy);
    curve(&DifficultyPoint::lookahead, kLookahead);
    curve(&DifficultyPoint::perfect, kPerfect);
    return cv.img;
}

namespace {
// Gives each value its place in ascending order, counted from 1, and equal values the mean of the
// places they fill: 0.2, 0.5, 0.5, 0.9 become 1, 2.5, 2.5, 4.
std::vector<double> Ranks(const std::vector<double>& v) {
    std::vector<std::size_t> order(v.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<double> rank(v.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
        // i and j are the zero-based ends of a run of equals; for the pair of 0.5 that is (1 + 2)
        // / 2 + 1 = 2.5.
        double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2 + 1;
        for (std::size_t k = i; k <= j; ++k) rank[order[k]] = mean;
        i = j + 1;
    }
    return rank;
}
}  // namespace

double RankCorrelation(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size() || x.size() < 2) return 0;
    // From here on only the order of the values counts, not their distances: 1, 2, 3 against 10,
    // 20, 500 gives exactly 1.
    std::vector<double> rx = Ranks(x), ry = Ranks(y);
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < rx.size(); ++i) mx += rx[i], my += ry[i];
    mx /= n;
    my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < rx.size(); ++i) {
        sxy += (rx[i] - mx) * (ry[i] - my);
        sxx += (rx[i] - mx) * (rx[i] - mx);
        syy += (ry[i] - my) * (ry[i] - my);
    }
    // In a constant series each rank equals the mean, so its sum of squares is zero and the
    // division below would be 0 / 0.
    if (sxx == 0 || syy == 0) return 0;
    return sxy / std::sqrt(sxx * syy);
}

}  // namespace clearlot::levels
