/*
 * Measures how well a set of colours can be told apart. Each colour is simulated for a kind of
 * vision, converted to Lab and compared with every other by CIEDE2000; the closest pair is the
 * result. Everything here is a pure function without shared state.
 */
#include "render/ColorVision.h"

#include <algorithm>
#include <cmath>

namespace clearlot::render {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The sRGB curve and its inverse, with a straight piece near black. Matrices must be applied
// between the two, on linear values.
double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double ToGamma(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

using Matrix = std::array<std::array<double, 3>, 3>;

// Severity 1.0 rows of Machado et al. (2009), table of simulation matrices.
constexpr Matrix kProtanopia = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia = {
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia = {
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

double Deg(double rad) { return rad * 180.0 / kPi; }
double Rad(double deg) { return deg * kPi / 180.0; }

}  // namespace

const char* VisionName(Vision v) {
    switch (v) {
        case Vision::Normal: return "normal";
        case Vision::Protanopia: return "protanopia";
        case Vision::Deuteranopia: return "deuteranopia";
        case Vision::Tritanopia: return "tritanopia";
    }
    return "normal";
}

Srgb Simulate(Srgb c, Vision v) {
    const Matrix* m = nullptr;
    switch (v) {
        // Returned before any conversion, so no rounding creeps in.
        case Vision::Normal: return c;
        case Vision::Protanopia: m = &kProtanopia; break;
        case Vision::Deuteranopia: m = &kDeuteranopia; break;
        case Vision::Tritanopia: m = &kTritanopia; break;
    }
    double lin[3] = {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
    double out[3];
    for (int i = 0; i < 3; ++i) {
        // Each matrix row sums to 1 within rounding, so greys stay grey.
        double s = (*m)[i][0] * lin[0] + (*m)[i][1] * lin[1] + (*m)[i][2] * lin[2];
        // Saturated colours can leave the displayable range: pure blue gives a red of -0.204868
        // under protanopia, which becomes 0.
        out[i] = ToGamma(std::clamp(s, 0.0, 1.0));
    }
    return {static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
}

Lab ToLab(Srgb c) {
    double r = ToLinear(c.r), g = ToLinear(c.g), b = ToLinear(c.b);
    double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    // D65 white.
    x /= 0.95047;
    // Y needs no division because its white is already 1. White thus gives f = 1 three times, so L
    // = 100 and a = b = 0.
    z /= 1.08883;
    // The cube root is replaced by a line near black; both pieces give 6/29 at the threshold, so
    // there is no jump.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116; };
    double fx = f(x), fy = f(y), fz = f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double DeltaE2000(const Lab& p, const Lab& q) {
    double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    double cBar = (c1 + c2) / 2;
    double c7 = std::pow(cBar, 7);
    // Stretches the a axis for colours near grey: g approaches 0.5 at low chroma and 0 at high
    // chroma.
    double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
    double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    double cp1 = std::hypot(a1, p.b), cp2 = std::hypot(a2, q.b);
    auto hue = [](double b, double a) {
        // A grey has no hue; the 0 used here is relied on by the hue mean below.
        if (a == 0 && b == 0) return 0.0;
        double h = Deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    double hp1 = hue(p.b, a1), hp2 = hue(q.b, a2);

    double dL = q.L - p.L;
    double dC = cp2 - cp1;
    double dhp = 0;
    if (cp1 * cp2 != 0) {
        dhp = hp2 - hp1;
        // Takes the short way round the circle: from 350 to 10 degrees the raw -340 becomes 20.
        if (dhp > 180) dhp -= 360;
        else if (dhp < -180) dhp += 360;
    }
    double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(Rad(dhp / 2));

    double lBar = (p.L + q.L) / 2;
    double cpBar = (cp1 + cp2) / 2;
    // If either colour is grey its hue is 0, so the plain sum is the other's hue. Otherwise the
    // mean must lie on the short arc: 350 and 10 give 0, not 180.
    double hpBar = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(hp1 - hp2) <= 180) hpBar /= 2;
        else if (hp1 + hp2 < 360) hpBar = (hp1 + hp2 + 360) / 2;
        else hpBar = (hp1 + hp2 - 360) / 2;
    }
    double t = 1 - 0.17 * std::cos(Rad(hpBar - 30)) + 0.24 * std::cos(Rad(2 * hpBar)) +
               0.32 * std::cos(Rad(3 * hpBar + 6)) - 0.20 * std::cos(Rad(4 * hpBar - 63));
    double dTheta = 30 * std::exp(-std::pow((hpBar - 275) / 25, 2));
    double cp7 = std::pow(cpBar, 7);
    double rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
    double l50 = (lBar - 50) * (lBar - 50);
    // Lightness differences weigh most around L = 50, where sl is 1; at a mean of 100 sl is about
    // 1.75.
    double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    double sc = 1 + 0.045 * cpBar;
    double sh = 1 + 0.015 * cpBar * t;
    // Couples the chroma and hue differences; it matters mainly for blues, with mean hues near 275
    // degrees.
    double rt = -std::sin(Rad(2 * dTheta)) * rc;
    double tl = dL / sl, tc = dC / sc, th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

ClosestPair SmallestDistance(const std::vector<Srgb>& colors, Vision v) {
    ClosestPair best;
    if (colors.size() < 2) return best;
    std::vector<Lab> labs;
    for (const Srgb& c : colors) labs.push_back(ToLab(Simulate(c, v)));
    // Larger than any real distance, so the first pair replaces it. On a tie the earlier pair
    // stays.
    best.distance = 1e300;
    for (std::size_t i = 0; i < labs.size(); ++i)
        for (std::size_t j = i + 1; j < labs.size(); ++j) {
            double d = DeltaE2000(labs[i], labs[j]);
            if (d < best.distance) best = {d, static_cast<int>(i), static_cast<int>(j), v};
        }
    return best;
}

ClosestPair SmallestDistance(const std::vector<Srgb>& colors) {
    ClosestPair best;
    for (Vision v : kAllVisions) {
        ClosestPair p = SmallestDistance(colors, v);
        // The index test accepts the first vision's result, since best starts with distance 0 and
        // nothing could be smaller.
        if (best.first < 0 || p.distance < best.distance) best = p;
    }
    return best;
}

}  // namespace clearlot::render
