/*
 * Builds rotations from an axis, Euler angles or a viewing direction, and takes them apart again
 * into angles. The factories feed the quaternion product and the normalizing helpers, while the
 * comparisons normalize their inputs first. SlerpPath works in two stages: its constructor settles
 * the sign, the method and the constants, and At only evaluates them.
 */
#include "core/Quat.h"

#include <algorithm>
#include <cmath>

namespace clearlot {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 a = axis.normalized();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
    return AngleAxis(d.y, Vec3::up()) * AngleAxis(d.x, Vec3::right()) * AngleAxis(d.z, Vec3::forward());
}

Quat Quat::NormalizedSlow(float sq) const {
    float l = std::sqrt(sq);
    // A length near zero has no direction to keep, so the result is the identity rather than a
    // division by zero.
    if (l < 1e-12f) return {};
    return {x / l, y / l, z / l, w / l};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() < 1e-12f) return {};
    Vec3 r = Cross(up, f);
    if (r.sqrLength() < 1e-12f) {
        // Looking straight along `up`: any right vector will do; keep it stable.
        r = Cross(Vec3::forward(), f);
        // Reached when `up` and the direction both lie along z, where the cross product above
        // vanishes too.
        if (r.sqrLength() < 1e-12f) r = Vec3::right();
    }
    r = r.normalized();
    Vec3 u = Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times a component known to be large, which keeps the divisor
    // away from zero. The identity matrix has trace 3, so s is 4 and w is 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

static float Wrap360(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which must read as 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 Quat::eulerAngles() const {
    // R = Ry * Rx * Rz. Row 1 column 2 of R is -sin(x).
    Quat q = normalized();
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    if (std::fabs(sx) < 0.99999f) {
        float m02 = 2 * (q.x * q.z + q.w * q.y);
        float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
        float m10 = 2 * (q.x * q.y + q.w * q.z);
        float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold z into y.
        float m01 = 2 * (q.x * q.y - q.w * q.z);
        float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        // Near x = ±90 the y and z turns share one axis, so y is reported as 0 and z carries both:
        // Euler (90, 30, 0) comes back as about (90, 0, 330).
        ey = 0;
        ez = std::atan2(-m01, m00);
    }
    return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float AngleBetween(const Quat& a0, const Quat& b0) {
    // 2·atan2(|a−b|, |a+b|) stays exact for tiny angles, where acos of the dot product loses them.
    Quat a = a0.normalized(), b = b0.normalized();
    // q and -q are the same rotation; taking the nearer sign keeps the result within 180.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
    float sx = a.x + b.x, sy = a.y + b.y, sz = a.z + b.z, sw = a.w + b.w;
    float diff = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
    float sum = std::sqrt(sx * sx + sy * sy + sz * sz + sw * sw);
    // The first doubling gives the angle between the quaternions, the second the rotation's, which
    // is twice that.
    return 2.0f * std::atan2(diff, sum) * 2.0f * kRadToDeg;
}

SlerpPath::SlerpPath(const Quat& a, const Quat& b0) : a_(a), b_(b0) {
    float cosom = Dot(a_, b_);
    if (cosom < 0) {
        b_ = {-b_.x, -b_.y, -b_.z, -b_.w};
        cosom = -cosom;
    }
    // Nearly equal rotations would divide by a sine close to zero, so they blend linearly instead.
    linear_ = cosom > 0.9995f;
    if (!linear_) {
        omega_ = std::acos(std::min(cosom, 1.0f));
        invSin_ = 1.0f / std::sin(omega_);
    }
}

Quat SlerpPath::At(float t) const {
    if (linear_) {
        Quat r{a_.x + (b_.x - a_.x) * t, a_.y + (b_.y - a_.y) * t, a_.z + (b_.z - a_.z) * t, a_.w + (b_.w - a_.w) * t};
        return r.normalized();
    }
    float s0 = std::sin((1 - t) * omega_) * invSin_;
    float s1 = std::sin(t * omega_) * invSin_;
    return Quat{a_.x * s0 + b_.x * s1, a_.y * s0 + b_.y * s1, a_.z * s0 + b_.z * s1, a_.w * s0 + b_.w * s1}
        .normalized();
}

bool NearlySameRotation(const Quat& a, const Quat& b, float degrees) { return AngleBetween(a, b) <= degrees; }

float WrapAngle(float d) {
    float r = std::fmod(d + 180.0f, 360.0f);
    // Zero is shifted as well, so -180 becomes 180, while 190 leaves 10 and gives -170.
    if (r <= 0) r += 360.0f;
    return r - 180.0f;
}

}  // namespace clearlot
