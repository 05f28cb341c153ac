#pragma once

namespace clearlot {

// The standard ease family. OutQuad is the default of every tween.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Eased progress for t in [0, 1]; 0 maps to 0 and 1 to 1 (back and elastic overshoot between).
// t outside [0, 1] holds at the nearer end. Back overshoots with 1.70158 (InOut
// with 1.70158 × 1.525); elastic has amplitude 1 and period 0.3 (0.45 for InOut).
// Bounce has four bounces (7.5625 / 2.75).
float EvaluateEase(Ease ease, float t);

}  // namespace clearlot
