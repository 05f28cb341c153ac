#pragma once
// Rotations. Euler angles are in degrees and apply z first, then x, then y
// (so yaw is outermost); a look rotation turns +z onto the given direction.
#include "core/Vec3.h"

namespace clearlot {

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {}; }
    static Quat AngleAxis(float degrees, Vec3 axis);
    static Quat Euler(Vec3 degrees);
    static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
    // Turns +z onto `forward` keeping `up` as close to up as possible; identity for a zero direction.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::up());

    Quat operator*(const Quat& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Rotates a vector; inline, because world placement is built from three of these.
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
    constexpr bool operator==(const Quat&) const = default;

    Quat inverse() const { return {-x, -y, -z, w}; }
    float squaredLength() const { return x * x + y * y + z * z + w * w; }
    // Most rotations handed around are unit already; a square root buys nothing there.
    static bool NearlyUnit(float squaredLength) { return squaredLength > 1.0f - 2e-7f && squaredLength < 1.0f + 2e-7f; }
    Quat normalized() const {
        float sq = squaredLength();
        if (NearlyUnit(sq)) return *this;
        return NormalizedSlow(sq);
    }
    Quat NormalizedSlow(float squaredLength) const;
    // Degrees in [0, 360) per axis, the decomposition that Euler() builds back.
    Vec3 eulerAngles() const;
};

float Dot(const Quat& a, const Quat& b);
float AngleBetween(const Quat& a, const Quat& b);  // degrees, 0..180
// Spherical interpolation between two fixed rotations, the shortest way, with its
// set-up done once for animations that evaluate the same pair every frame; t is
// not clamped, so eases that overshoot work.
class SlerpPath {
public:
    SlerpPath() = default;
    SlerpPath(const Quat& a, const Quat& b);
    Quat At(float t) const;

private:
    Quat a_, b_;
    float omega_ = 0, invSin_ = 0;
    bool linear_ = true;
};

bool NearlySameRotation(const Quat& a, const Quat& b, float degrees = 0.05f);

// Wraps to (-180, 180].
float WrapAngle(float degrees);

}  // namespace clearlot
