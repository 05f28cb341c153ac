#include "engine/Ease.h"

#include <cmath>

namespace clearlot {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Back: the classic overshoot constant (about 10 % past the end); InOut scales it so
// each half overshoots by the same share.
constexpr double kBackOvershoot = 1.70158;
constexpr double kBackInOutOvershoot = kBackOvershoot * 1.525;
// Elastic: amplitude 1, so the phase shift is period / 4. InOut gets a longer
// period because each half is squeezed into half the time.
constexpr double kElasticPeriod = 0.3;
constexpr double kElasticInOutPeriod = 0.45;

double Power(double t, int n) {
    double r = 1;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}
double InPow(double t, int n) { return Power(t, n); }
double OutPow(double t, int n) { return 1 - Power(1 - t, n); }
double InOutPow(double t, int n) { return t < 0.5 ? Power(2, n - 1) * Power(t, n) : 1 - Power(-2 * t + 2, n) / 2; }

double OutBounce(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

double ElasticWave(double u, double period) {
    // u is time relative to the end of the swing (u <= 0 while swinging in).
    double shift = period / 4;
    return std::pow(2.0, 10 * u) * std::sin((u - shift) * 2 * kPi / period);
}

double Evaluate(Ease ease, double t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return InPow(t, 2);
        case Ease::OutQuad: return OutPow(t, 2);
        case Ease::InOutQuad: return InOutPow(t, 2);
        case Ease::InCubic: return InPow(t, 3);
        case Ease::OutCubic: return OutPow(t, 3);
        case Ease::InOutCubic: return InOutPow(t, 3);
        case Ease::InQuart: return InPow(t, 4);
        case Ease::OutQuart: return OutPow(t, 4);
        case Ease::InOutQuart: return InOutPow(t, 4);
        case Ease::InQuint: return InPow(t, 5);
        case Ease::OutQuint: return OutPow(t, 5);
        case Ease::InOutQuint: return InOutPow(t, 5);
        case Ease::InExpo: return std::pow(2.0, 10 * t - 10);
        case Ease::OutExpo: return 1 - std::pow(2.0, -10 * t);
        case Ease::InOutExpo: return t < 0.5 ? std::pow(2.0, 20 * t - 10) / 2 : (2 - std::pow(2.0, -20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
        case Ease::InElastic: return -ElasticWave(t - 1, kElasticPeriod);
        // OutElastic mirrors InElastic: 1 - InElastic(1 - t).
        case Ease::OutElastic: return 1 + ElasticWave(-t, kElasticPeriod);
        case Ease::InOutElastic:
            return t < 0.5 ? -ElasticWave(2 * t - 1, kElasticInOutPeriod) / 2
                           : 1 + ElasticWave(1 - 2 * t, kElasticInOutPeriod) / 2;
        case Ease::InBack: return (kBackOvershoot + 1) * t * t * t - kBackOvershoot * t * t;
        case Ease::OutBack: {
            double u = t - 1;
            return 1 + (kBackOvershoot + 1) * u * u * u + kBackOvershoot * u * u;
        }
        case Ease::InOutBack: {
            constexpr double c = kBackInOutOvershoot;
            if (t < 0.5) return (4 * t * t * ((c + 1) * 2 * t - c)) / 2;
            double u = 2 * t - 2;
            return (u * u * ((c + 1) * u + c) + 2) / 2;
        }
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

}  // namespace

float EvaluateEase(Ease ease, float t) {
    // Exact ends for every ease: expo and elastic only approach them, and a
    // tween's end value must not depend on that.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    return static_cast<float>(Evaluate(ease, t));
}

}  // namespace clearlot
