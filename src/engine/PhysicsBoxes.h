#pragma once
// The box arithmetic the overlap step and the queries share: a box's axes
// from its rotation, the exact separating-axis test in its plain and its
// packed form, and the finite test every box taken must pass. Private to
// the physics files (Physics.cpp, PhysicsStep.cpp, PhysicsQueries.cpp).
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Quat.h"
#include "core/Vec3.h"

namespace clearlot::physics_detail {

// Covers rounding when two edges are (nearly) parallel and their cross
// product is close to zero: without it such an axis can falsely separate.
constexpr float kParallelSlack = 1e-6f;

struct Axes {
    Vec3 u[3];
};

// Inlined into the step, so that the nine floats stay in registers on their
// way into the entry instead of coming back through memory from a call.
[[gnu::always_inline]] inline Axes AxesOf(const Quat& rotation) {
    Quat q = rotation.normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Axes a;
    a.u[0] = {1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)};
    a.u[1] = {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)};
    a.u[2] = {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)};
    return a;
}

inline bool Overlap(Vec3 ca, const Axes& A, Vec3 ea, Vec3 cb, const Axes& B, Vec3 eb) {
    float R[3][3], AbsR[3][3], t[3];
    Vec3 d = cb - ca;
    // A's own axes first, each needing one row of R: most pairs that get
    // this far part on one of them, before the rest of R is worked out.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Dot(A.u[i], B.u[j]);
            AbsR[i][j] = std::fabs(R[i][j]) + kParallelSlack;
        }
        t[i] = Dot(d, A.u[i]);
        float rb = eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j];
        float dist = std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]);
        if (dist > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
            float rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
            float dist = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
            if (dist > ra + rb) return false;
        }
    }
    return true;
}

// A box as the step's exact test reads it: the axes' x, y and z components
// (a lane per axis), the centre and the half extents, four floats each.
struct alignas(16) PackedBox {
    float ax[4] = {}, ay[4] = {}, az[4] = {}, c[4] = {}, h[4] = {};
};

inline void Pack(PackedBox& p, Vec3 c, const Axes& A, Vec3 h) {
    for (int i = 0; i < 3; ++i) {
        p.ax[i] = A.u[i].x;
        p.ay[i] = A.u[i].y;
        p.az[i] = A.u[i].z;
    }
    p.ax[3] = p.ay[3] = p.az[3] = 0;
    p.c[0] = c.x, p.c[1] = c.y, p.c[2] = c.z, p.c[3] = 0;
    p.h[0] = h.x, p.h[1] = h.y, p.h[2] = h.z, p.h[3] = 0;
}

#if defined(__SSE2__)
// Overlap() three axes at a time: every lane does the products and sums of
// one axis of Overlap() in the same order, so each axis comes out the same to
// the last bit, and the answer (does any axis part them) with it. The fourth
// lane is padding and is never looked at.
[[gnu::always_inline]] inline bool OverlapPacked(const PackedBox& a, const PackedBox& b) {
#define CLEARLOT_LANES(v, l0, l1, l2) _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, l2, l1, l0))
#define CLEARLOT_SPLAT(v, l) _mm_shuffle_ps(v, v, _MM_SHUFFLE(l, l, l, l))
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 slack = _mm_set1_ps(kParallelSlack);
    const __m128 AX = _mm_load_ps(a.ax), AY = _mm_load_ps(a.ay), AZ = _mm_load_ps(a.az);
    const __m128 BX = _mm_load_ps(b.ax), BY = _mm_load_ps(b.ay), BZ = _mm_load_ps(b.az);
    const __m128 EA = _mm_load_ps(a.h), EB = _mm_load_ps(b.h);
    const __m128 D = _mm_sub_ps(_mm_load_ps(b.c), _mm_load_ps(a.c));
    // Row i of R, lane j: Dot(A.u[i], B.u[j]).
    auto row = [&](__m128 x, __m128 y, __m128 z) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, BX), _mm_mul_ps(y, BY)), _mm_mul_ps(z, BZ));
    };
    const __m128 R0 = row(CLEARLOT_SPLAT(AX, 0), CLEARLOT_SPLAT(AY, 0), CLEARLOT_SPLAT(AZ, 0));
    const __m128 R1 = row(CLEARLOT_SPLAT(AX, 1), CLEARLOT_SPLAT(AY, 1), CLEARLOT_SPLAT(AZ, 1));
    const __m128 R2 = row(CLEARLOT_SPLAT(AX, 2), CLEARLOT_SPLAT(AY, 2), CLEARLOT_SPLAT(AZ, 2));
    const __m128 AR0 = _mm_add_ps(_mm_andnot_ps(sign, R0), slack);
    const __m128 AR1 = _mm_add_ps(_mm_andnot_ps(sign, R1), slack);
    const __m128 AR2 = _mm_add_ps(_mm_andnot_ps(sign, R2), slack);
    // Lane i: Dot(d, A.u[i]).
    const __m128 T = _mm_add_ps(_mm_add_ps(_mm_mul_ps(CLEARLOT_SPLAT(D, 0), AX), _mm_mul_ps(CLEARLOT_SPLAT(D, 1), AY)),
                                _mm_mul_ps(CLEARLOT_SPLAT(D, 2), AZ));
    // A's axes, lane i: a sum over row i of AbsR, so the rows are turned
    // into columns (C_j holds AbsR[i][j] in lane i).
    __m128 C0 = AR0, C1 = AR1, C2 = AR2, C3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(C0, C1, C2, C3);
    const __m128 rbA =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(CLEARLOT_SPLAT(EB, 0), C0), _mm_mul_ps(CLEARLOT_SPLAT(EB, 1), C1)),
                   _mm_mul_ps(CLEARLOT_SPLAT(EB, 2), C2));
    if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_andnot_ps(sign, T), _mm_add_ps(EA, rbA))) & 7) return false;
    // B's axes, lane j.
    const __m128 raB =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(CLEARLOT_SPLAT(EA, 0), AR0), _mm_mul_ps(CLEARLOT_SPLAT(EA, 1), AR1)),
                   _mm_mul_ps(CLEARLOT_SPLAT(EA, 2), AR2));
    const __m128 distB = _mm_andnot_ps(
        sign, _mm_add_ps(_mm_add_ps(_mm_mul_ps(CLEARLOT_SPLAT(T, 0), R0), _mm_mul_ps(CLEARLOT_SPLAT(T, 1), R1)),
                         _mm_mul_ps(CLEARLOT_SPLAT(T, 2), R2)));
    __m128 apart = _mm_cmpgt_ps(distB, _mm_add_ps(raB, EB));
    // The cross products of A's axis i with each of B's, lane j.
    const __m128 EB1 = CLEARLOT_LANES(EB, 1, 2, 0), EB2 = CLEARLOT_LANES(EB, 2, 0, 1);
    auto edges = [&](__m128 ARi, __m128 eaI1, __m128 eaI2, __m128 ARi1, __m128 ARi2, __m128 tI1, __m128 tI2, __m128 Ri1,
                     __m128 Ri2) {
        const __m128 ra = _mm_add_ps(_mm_mul_ps(eaI1, ARi2), _mm_mul_ps(eaI2, ARi1));
        const __m128 rb =
            _mm_add_ps(_mm_mul_ps(EB1, CLEARLOT_LANES(ARi, 2, 0, 1)), _mm_mul_ps(EB2, CLEARLOT_LANES(ARi, 1, 2, 0)));
        const __m128 dist = _mm_andnot_ps(sign, _mm_sub_ps(_mm_mul_ps(tI2, Ri1), _mm_mul_ps(tI1, Ri2)));
        return _mm_cmpgt_ps(dist, _mm_add_ps(ra, rb));
    };
    const __m128 EA0 = CLEARLOT_SPLAT(EA, 0), EA1 = CLEARLOT_SPLAT(EA, 1), EA2 = CLEARLOT_SPLAT(EA, 2);
    const __m128 T0 = CLEARLOT_SPLAT(T, 0), T1 = CLEARLOT_SPLAT(T, 1), T2 = CLEARLOT_SPLAT(T, 2);
    apart = _mm_or_ps(apart, edges(AR0, EA1, EA2, AR1, AR2, T1, T2, R1, R2));  // i = 0: i1 = 1, i2 = 2
    apart = _mm_or_ps(apart, edges(AR1, EA2, EA0, AR2, AR0, T2, T0, R2, R0));  // i = 1: i1 = 2, i2 = 0
    apart = _mm_or_ps(apart, edges(AR2, EA0, EA1, AR0, AR1, T0, T1, R0, R1));  // i = 2: i1 = 0, i2 = 1
    return (_mm_movemask_ps(apart) & 7) == 0;
#undef CLEARLOT_LANES
#undef CLEARLOT_SPLAT
}
#else
inline bool OverlapPacked(const PackedBox& a, const PackedBox& b) {
    Axes A, B;
    for (int i = 0; i < 3; ++i) {
        A.u[i] = {a.ax[i], a.ay[i], a.az[i]};
        B.u[i] = {b.ax[i], b.ay[i], b.az[i]};
    }
    return Overlap({a.c[0], a.c[1], a.c[2]}, A, {a.h[0], a.h[1], a.h[2]}, {b.c[0], b.c[1], b.c[2]}, B,
                   {b.h[0], b.h[1], b.h[2]});
}
#endif

// A box placed or sized with infinities or NaN overlaps nothing and is never hit;
// let through, it would compare as overlapping everything. The test is that
// the sum of its ten numbers, in this order, is finite (zero times an
// infinity or a NaN is NaN, and NaN spreads through the sum). While each of
// them is below 2^100 in size every partial sum is below 2^104 and cannot
// overflow, so one comparison of all ten at once answers for the sum without
// waiting on ten additions in a row; only a box with a huge number, an
// infinity or NaN (which fails the comparison) is summed.
[[gnu::always_inline]] inline bool FiniteBox(Vec3 center, const Quat& rotation, Vec3 half) {
#if defined(__SSE2__)
    const __m128 sign = _mm_set1_ps(-0.0f), limit = _mm_set1_ps(0x1p100f);
    const __m128 c = _mm_set_ps(0, center.z, center.y, center.x);
    const __m128 h = _mm_set_ps(0, half.z, half.y, half.x);
    const __m128 r = _mm_set_ps(rotation.w, rotation.z, rotation.y, rotation.x);
    const __m128 small =
        _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, c), limit), _mm_cmplt_ps(_mm_andnot_ps(sign, h), limit)),
                   _mm_cmplt_ps(_mm_andnot_ps(sign, r), limit));
    if (_mm_movemask_ps(small) == 15) return true;
#endif
    const float sum =
        center.x + center.y + center.z + half.x + half.y + half.z + rotation.x + rotation.y + rotation.z + rotation.w;
    return sum * 0.0f == 0.0f;
}

}  // namespace clearlot::physics_detail
