#include "engine/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ScopedFlag.h"
#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/SceneObject.h"

namespace clearlot {

namespace {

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

bool Overlap(Vec3 ca, const Axes& A, Vec3 ea, Vec3 cb, const Axes& B, Vec3 eb) {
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
    const __m128 rbA = _mm_add_ps(_mm_add_ps(_mm_mul_ps(CLEARLOT_SPLAT(EB, 0), C0), _mm_mul_ps(CLEARLOT_SPLAT(EB, 1), C1)),
                                  _mm_mul_ps(CLEARLOT_SPLAT(EB, 2), C2));
    if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_andnot_ps(sign, T), _mm_add_ps(EA, rbA))) & 7) return false;
    // B's axes, lane j.
    const __m128 raB = _mm_add_ps(_mm_add_ps(_mm_mul_ps(CLEARLOT_SPLAT(EA, 0), AR0), _mm_mul_ps(CLEARLOT_SPLAT(EA, 1), AR1)),
                                  _mm_mul_ps(CLEARLOT_SPLAT(EA, 2), AR2));
    const __m128 distB = _mm_andnot_ps(
        sign, _mm_add_ps(_mm_add_ps(_mm_mul_ps(CLEARLOT_SPLAT(T, 0), R0), _mm_mul_ps(CLEARLOT_SPLAT(T, 1), R1)),
                         _mm_mul_ps(CLEARLOT_SPLAT(T, 2), R2)));
    __m128 apart = _mm_cmpgt_ps(distB, _mm_add_ps(raB, EB));
    // The cross products of A's axis i with each of B's, lane j.
    const __m128 EB1 = CLEARLOT_LANES(EB, 1, 2, 0), EB2 = CLEARLOT_LANES(EB, 2, 0, 1);
    auto edges = [&](__m128 ARi, __m128 eaI1, __m128 eaI2, __m128 ARi1, __m128 ARi2, __m128 tI1, __m128 tI2,
                     __m128 Ri1, __m128 Ri2) {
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

bool RayEnters(Vec3 c, const Axes& A, Vec3 h, Vec3 origin, Vec3 dir, float& distance) {
    Vec3 rel = origin - c;
    float o[3] = {Dot(rel, A.u[0]), Dot(rel, A.u[1]), Dot(rel, A.u[2])};
    if (std::fabs(o[0]) < h.x && std::fabs(o[1]) < h.y && std::fabs(o[2]) < h.z) return false;
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        float di = Dot(dir, A.u[i]);
        if (di == 0) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        float inv = 1.0f / di;
        float t1 = (-h[i] - o[i]) * inv;
        float t2 = (h[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
        if (!(enter <= exit)) return false;
    }
    // A ray leaving through a face it starts on has not entered the box.
    if (!(enter >= 0) || !(exit > 0)) return false;
    distance = enter;
    return true;
}

// How far RayMayEnterBounds widens a bound, on one axis.
float BoundsMargin(float lo, float hi) { return 1e-4f * (1 + std::fabs(lo) + std::fabs(hi)); }

// Whether a ray may enter the axis-aligned bounds lo..hi no further than
// `reach` along it: false only when it surely does not. The bounds are widened
// by a margin far above float rounding, so a box the ray touches is never
// missed here; the exact test decides.
bool RayMayEnterBounds(Vec3 lo, Vec3 hi, Vec3 origin, Vec3 dir, float reach) {
    float enter = 0, exit = reach;
    for (int i = 0; i < 3; ++i) {
        float margin = BoundsMargin(lo[i], hi[i]);
        float a = lo[i] - margin - origin[i], b = hi[i] + margin - origin[i];
        if (dir[i] == 0) {
            if (a > 0 || b < 0) return false;
            continue;
        }
        float inv = 1.0f / dir[i];
        float t1 = a * inv, t2 = b * inv;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
        if (enter > exit * (1 + 1e-5f) + 1e-4f) return false;
    }
    return true;
}

// RayMayEnterBounds on bounds widened beforehand, with the direction's
// reciprocals worked out once per ray; `enter` is where the ray may enter.
// Rounding is monotonic, so bounds that hold others never turn away a ray
// that one of those lets in.
[[gnu::always_inline]] inline bool RayMayEnterWidened(const float lo[3], const float hi[3], const float origin[3],
                                                      const float dir[3], const float inv[3], float reach,
                                                      float& enterAt) {
    float enter = 0, exit = reach;
    for (int i = 0; i < 3; ++i) {
        float a = lo[i] - origin[i], b = hi[i] - origin[i];
        if (dir[i] == 0) {
            if (a > 0 || b < 0) return false;
            continue;
        }
        float t1 = a * inv[i], t2 = b * inv[i];
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
        if (enter > exit * (1 + 1e-5f) + 1e-4f) return false;
    }
    enterAt = enter;
    return true;
}

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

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
    const __m128 small = _mm_and_ps(
        _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, c), limit), _mm_cmplt_ps(_mm_andnot_ps(sign, h), limit)),
        _mm_cmplt_ps(_mm_andnot_ps(sign, r), limit));
    if (_mm_movemask_ps(small) == 15) return true;
#endif
    const float sum =
        center.x + center.y + center.z + half.x + half.y + half.z + rotation.x + rotation.y + rotation.z + rotation.w;
    return sum * 0.0f == 0.0f;
}

bool Finite(const OrientedBox& b) { return FiniteBox(b.center, b.rotation, b.halfExtents); }

}  // namespace

bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b) {
    return Overlap(a.center, AxesOf(a.rotation), a.halfExtents, b.center, AxesOf(b.rotation), b.halfExtents);
}

bool BoxesOverlapInStep(const OrientedBox& a, const OrientedBox& b) {
    PackedBox pa, pb;
    Pack(pa, a.center, AxesOf(a.rotation), a.halfExtents);
    Pack(pb, b.center, AxesOf(b.rotation), b.halfExtents);
    return OverlapPacked(pa, pb);
}

bool RayEntersBox(const OrientedBox& box, Vec3 origin, Vec3 unitDirection, float& distance) {
    return RayEnters(box.center, AxesOf(box.rotation), box.halfExtents, origin, unitDirection, distance);
}

// --- Collider -------------------------------------------------------------------

// Read and written as the plain value; a read that lands assigns, and so counts.
template <class T>
struct FieldCodec<ShapeField<T>> {
    static Json Write(const ShapeField<T>& v, RefCodec& rc) { return FieldCodec<T>::Write(v.get(), rc); }
    static bool Read(const Json& j, ShapeField<T>& v, RefCodec& rc, std::string& err) {
        T value = v.get();
        if (!FieldCodec<T>::Read(j, value, rc, err)) return false;
        v = value;
        return true;
    }
};

template <class T>
struct ImageCodec<ShapeField<T>> {
    static void Pack(const ShapeField<T>& v, ImageWriter& w) { ImageCodec<T>::Pack(v.get(), w); }
    static bool Unpack(ImageReader& r, ShapeField<T>& v) {
        T value = v.get();
        if (!ImageCodec<T>::Unpack(r, value)) return false;
        v = value;
        return true;
    }
};

void Collider::Describe(FieldVisitor& f) {
    f("isTrigger", isTrigger);
    f("center", center);
    f("size", size);
}

void Collider::OnCreate() { engine().physics().Register(this); }

void Collider::OnDestroyed() { engine().physics().Unregister(this); }

bool Collider::IsLive() const { return IsAlive() && created() && enabled() && object().activeInHierarchy(); }

namespace {

// Inlined where every step takes the boxes: returned through memory from a
// call, the box is stored a float at a time and read back whole, which
// stalls.
[[gnu::always_inline]] inline OrientedBox TakeWorldBox(const Collider& c) {
    const SceneObject& o = c.object();
    OrientedBox b;
    // The object's own position is the same point without a rotation.
    b.center = c.center == Vec3{} ? o.position() : o.TransformPoint(c.center);
    b.rotation = o.rotation();
    b.halfExtents = Abs(Scale(o.lossyScale(), c.size)) * 0.5f;
    return b;
}

}  // namespace

OrientedBox Collider::WorldBox() const { return TakeWorldBox(*this); }

Vec3 Collider::ClosestPoint(Vec3 worldPoint) const {
    OrientedBox b = WorldBox();
    Axes A = AxesOf(b.rotation);
    Vec3 rel = worldPoint - b.center;
    bool inside = true;
    Vec3 out = b.center;
    for (int i = 0; i < 3; ++i) {
        float d = Dot(rel, A.u[i]);
        float h = b.halfExtents[i];
        if (d > h) {
            d = h;
            inside = false;
        } else if (d < -h) {
            d = -h;
            inside = false;
        }
        out += A.u[i] * d;
    }
    return inside ? worldPoint : out;
}

SceneObject* RaycastHit::object() const { return collider ? &collider->object() : nullptr; }

// --- Physics ----------------------------------------------------------------------

namespace {

struct Pair {
    std::uint64_t lo, hi;  // tracking ids, lo < hi; these alone order and identify a pair
    std::uint32_t loEntry, hiEntry;  // where they were in the entry list when the pair was found
    bool operator<(const Pair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool operator==(const Pair& o) const { return lo == o.lo && hi == o.hi; }
};

}  // namespace

struct Physics::Impl {
    // A box's world bounds as the sweep reads them: the y and z bounds as
    // (loY, loZ, -hiY, -hiZ), so that two boxes' bounds meet on both exactly
    // when each of the four is at most the other's (hiY, hiZ, -loY, -loZ).
    struct alignas(16) SweepItem {
        float yz[4] = {};
        float minX = std::numeric_limits<float>::infinity(), maxX = std::numeric_limits<float>::infinity();
    };
    // One registered collider and what the last step saw of it.
    struct alignas(64) Entry {
        // What every step reads of an entry whose box stands, and what the
        // sweep takes of it, come first and fill one cache line.
        const SceneObject* object = nullptr;  // the collider's, saving a step on the way to its placement
        std::uint64_t placementVersion = 0;   // of the collider's object when the box was taken
        Collider* collider = nullptr;         // what the handle said at the last change of structure
        // `colliderLive` is what the collider's own checks said at the last change of structure.
        bool colliderLive = false;
        bool live = false;
        bool moved = false;  // placement, size, trigger flag or liveness changed this step
        bool trigger = false;
        // 1 << kind (kTrigger and kMoved as this step left them) while live, 0 while not.
        std::uint8_t kindBit = 0;
        SweepItem item;  // its world bounds, as the sweep takes them
        // The box once, as the exact test of two boxes reads it: its centre,
        // half extents and axes. A moved box is written here and in `item`
        // and nowhere else.
        PackedBox packed;
        std::uint64_t id = 0;
        Quat rotation;  // the box's, as the object gave it
        Vec3 localCenter, localSize;
        bool centerAtOrigin = true;  // localCenter is (0, 0, 0)
        Handle<Collider> handle;

        Vec3 center() const { return {packed.c[0], packed.c[1], packed.c[2]}; }
        Vec3 half() const { return {packed.h[0], packed.h[1], packed.h[2]}; }
        Axes axes() const {
            Axes a;
            for (int i = 0; i < 3; ++i) a.u[i] = {packed.ax[i], packed.ay[i], packed.az[i]};
            return a;
        }
        // The world bounds; the sweep keeps the high y and z negated, which is exact.
        Vec3 lo() const { return {item.minX, item.yz[0], item.yz[1]}; }
        Vec3 hi() const { return {item.maxX, -item.yz[2], -item.yz[3]}; }
    };
    static constexpr std::uint8_t kTrigger = 1, kMoved = 2;
    static constexpr std::uint8_t kIdleSolid = 0;
    // Bit k of kMeets[kind] is set when a collider of that kind can meet one
    // of kind k: at least one of the two moved and at least one is a trigger.
    static constexpr std::uint8_t kMeets[4] = {
        1u << (kMoved | kTrigger),                                // an idle solid: moving triggers
        1u << kMoved | 1u << (kMoved | kTrigger),                 // an idle trigger: anything that moved
        1u << kTrigger | 1u << (kMoved | kTrigger),               // a moving solid: triggers
        1u << 0 | 1u << 1 | 1u << 2 | 1u << (kMoved | kTrigger),  // a moving trigger: everything
    };
    // kMeets by the kind's bit, as a tag holds it.
    static constexpr std::array<std::uint8_t, 16> kMeetsByBit = [] {
        std::array<std::uint8_t, 16> t{};
        for (unsigned k = 0; k < 4; ++k) t[1u << k] = kMeets[k];
        return t;
    }();
    struct Contact {
        Handle<Collider> first, second;
    };

    std::vector<Entry> entries;  // sorted by tracking id
    // The sweep: every entry's item by its low x bound, a lane per item,
    // kept in order between steps so that re-sorting a nearly unchanged
    // order is one linear pass, and taken afresh from the entries every
    // step. The live ones come first, then the rest, then kLanePad items that
    // start at infinity, so that a scan forward stops at them without a
    // count and a block of four never reads past them. A scan compares four
    // items with one instruction and decides on a block with one branch;
    // an item at a time, its stop is a guess that goes wrong once a scan.
    static constexpr std::size_t kLanePad = 8;
    struct Lanes {
        std::vector<float> minX, maxX, loY, loZ, negHiY, negHiZ;
        // The item's entry above four bits, one of which is set: 1 << kind,
        // the kind being kTrigger and kMoved.
        std::vector<std::uint32_t> tag;
    } lanes;
    // The lanes' data, taken once a sweep rather than once a scan.
    struct LaneView {
        const float *minX, *maxX, *loY, *loZ, *negHiY, *negHiZ;
        const std::uint32_t* tag;
    };
    LaneView View() const {
        return {lanes.minX.data(), lanes.maxX.data(),   lanes.loY.data(), lanes.loZ.data(),
                lanes.negHiY.data(), lanes.negHiZ.data(), lanes.tag.data()};
    }
    static constexpr std::uint32_t kKindBits = 15, kMovedKinds = 1u << kMoved | 1u << (kMoved | kTrigger);
    static unsigned KindOf(std::uint32_t tag) { return static_cast<unsigned>(__builtin_ctz(tag)); }
    static std::uint32_t EntryOf(std::uint32_t tag) { return tag >> 4; }
    // This step, taken by SortSweep from kindCount: the live items (the
    // first ones in the sweep), the moved ones among them and a bit for
    // every kind among them.
    std::size_t liveItems = 0, movedItems = 0;
    std::size_t kindCount[4] = {};  // live entries of each kind, kept by SetKind
    unsigned kindsPresent = 0;
    std::vector<float> reachIdle;  // for one step's Sweep
    bool sweepStale = true;
    std::uint64_t structureSeen = 0;  // the engine's structure version at the last step
    std::vector<Pair> pairs;  // overlapping at the last step, sorted
    std::vector<Pair> kept, next;
    std::vector<Pair> found;
    struct Candidate {
        std::uint32_t a, b;  // the tags of two sweep items whose bounds meet, a the earlier
    };
    // For one step's Sweep: the pairs met, the first candidateCount of them
    // (the vector is only ever grown, so that its size is the room there is).
    std::vector<Candidate> candidates;
    std::size_t candidateCount = 0;
    // Where a sweep writes the pairs it meets: a pointer and a count in
    // registers, with the room made beforehand, since a vector's own end
    // pointer is a store through which the compiler must assume the lanes'
    // pointers may have changed.
    struct Met {
        Candidate* out;
        std::size_t n;
    };
    // Room for `more` pairs after the n already met.
    [[gnu::always_inline]] void MakeRoom(Met& met, std::size_t more) {
        if (candidates.size() - met.n < more) GrowCandidates(met, more);
    }
    [[gnu::noinline]] void GrowCandidates(Met& met, std::size_t more) {
        candidates.resize(std::max(2 * candidates.size(), met.n + more + 64));
        met.out = candidates.data();
    }
    std::vector<Contact> contacts;
    bool dispatching = false;

    // Rays: a tree of bounding boxes over the boxes the last step took,
    // built by the first ray after they changed. It stands in for the scan
    // only while no collider was added, removed, switched, moved or reshaped
    // since that step (see Fresh()).
    struct RayItem {
        float lo[3], hi[3];  // the entry's bounds, widened as RayMayEnterBounds widens them
        std::uint32_t entry;
        bool trigger;
    };
    struct RayNode {
        float lo[3], hi[3];
        // A leaf holds the items [first, first + count); an inner node
        // (count 0) has the nodes first and first + 1 as children.
        std::uint32_t first, count;
    };
    static constexpr std::uint32_t kRayLeafSize = 4;
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<RayItem> rayItems;
    std::vector<RayNode> rayNodes;
#if defined(__SSE2__)
    // Among few boxes a ray is quicker to test against every box's bounds,
    // four at a time, than to walk the tree: lane k holds rayItems[k]'s
    // bounds, an array per axis and bound.
    static constexpr std::size_t kRayLanesUpTo = 64;
    struct RayLanes {
        alignas(16) float lo[3][kRayLanesUpTo], hi[3][kRayLanesUpTo];
        std::uint64_t triggers = 0;  // bit k: lane k is a trigger
        std::size_t count = 0;       // 0 while the tree is used
    };
    std::unique_ptr<RayLanes> rayLanes = std::make_unique<RayLanes>();
#endif
    std::uint64_t boxesVersion = 1;  // bumped by every step that changed a box or which ones are live
    std::uint64_t rayTreeVersion = 0;
    // Bumped by every step that changed which entries are live or where they
    // are in `entries`; while it stands the tree's items still name the same
    // boxes, and refitting its bounds is enough. Boxes that wander far make a
    // refitted tree loose, so it is rebuilt now and then all the same.
    std::uint64_t liveSetVersion = 1;
    std::uint64_t rayTreeLiveSet = 0;
    bool liveFlipped = false;  // set by Refresh
    int refitsLeft = 0;
    static constexpr int kRefitsBetweenBuilds = 32;
    // What the engine's counters said when the last step took the boxes.
    bool stepped = false;
    std::uint64_t placementSeen = 0, shapeEditsSeen = 0;

    std::vector<Entry>::iterator Find(std::uint64_t id) {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const Entry& e, std::uint64_t v) { return e.id < v; });
    }

    // Refreshes every entry's world box; true when anything moved. With
    // `sameStructure` no collider can have died, been shown, hidden, enabled or
    // disabled since the last step, so what was asked then stands. With
    // `shapesSame` no collider's trigger flag, centre or size was assigned
    // since then, so an entry that was live then still holds them.
    bool Refresh(bool sameStructure, bool shapesSame) {
        bool any = false;
        for (Entry& e : entries) {
            RefreshEntry(e, sameStructure, shapesSame);
            any |= e.moved;
        }
        return any;
    }

    // A live entry whose box stands. Its trigger flag stands too, so its kind
    // changes only when it moved at the last step; most entries stand step
    // after step and are not written.
    [[gnu::always_inline]] void Stands(Entry& e) {
        if (!e.moved) return;
        e.moved = false;
        SetKind(e, 1u << static_cast<unsigned>(e.trigger));
    }
    // The live entries of each kind are counted as they change kind, so that
    // neither an entry that stands nor the sweep's fill counts them again.
    [[gnu::always_inline]] void SetKind(Entry& e, unsigned kindBit) {
        if (e.kindBit == kindBit) return;
        if (e.kindBit) --kindCount[KindOf(e.kindBit)];
        if (kindBit) ++kindCount[KindOf(kindBit)];
        e.kindBit = static_cast<std::uint8_t>(kindBit);
    }
    // An entry leaves `entries`.
    void Forget(const Entry& e) {
        if (e.kindBit) --kindCount[KindOf(e.kindBit)];
    }

    [[gnu::always_inline]] void RefreshEntry(Entry& e, bool sameStructure, bool shapesSame) {
        if (!sameStructure) {
            e.collider = e.handle.get();
            e.object = e.collider ? &e.collider->object() : nullptr;
            e.colliderLive = e.collider && e.collider->IsLive();
        }
        Collider* c = e.collider;
        if (e.colliderLive) {
            // An object whose placement did not change keeps its box, unless its own fields did.
            const SceneObject& o = *e.object;
            const std::uint64_t version = o.placementVersion();
            if (e.live && version == e.placementVersion &&
                (shapesSame || (e.trigger == c->isTrigger && c->center == e.localCenter && c->size == e.localSize))) {
                Stands(e);
                return;
            }
            // The box as TakeWorldBox makes it. A box that was live at the
            // last step took its collider's fields then, and while none was
            // assigned since they stand.
            bool trigger = e.trigger;
            if (!shapesSame || !e.live) {
                e.localCenter = c->center;
                e.localSize = c->size;
                e.centerAtOrigin = e.localCenter == Vec3{};
                trigger = c->isTrigger;
            }
            e.placementVersion = version;
            // The object's own position is the same point without a rotation.
            const Vec3 center = e.centerAtOrigin ? o.position() : o.TransformPoint(e.localCenter);
            const Quat rotation = o.rotation();
            const Vec3 scale = o.lossyScale();
            const Vec3 localSize = e.localSize;
            const Vec3 half{std::fabs(scale.x * localSize.x) * 0.5f, std::fabs(scale.y * localSize.y) * 0.5f,
                            std::fabs(scale.z * localSize.z) * 0.5f};
            // What was accepted last step was finite; NaN never compares equal.
            if (e.live && e.trigger == trigger && center == e.center() && rotation == e.rotation &&
                half == e.half()) {
                Stands(e);
                return;
            }
            if (FiniteBox(center, rotation, half)) {
                liveFlipped |= !e.live;
                e.live = true;
                e.moved = true;
                e.trigger = trigger;
                SetKind(e, 1u << (kMoved | static_cast<unsigned>(trigger)));
                e.rotation = rotation;
                TakeBox(e, center, AxesOf(rotation), half);
                return;
            }
        }
        e.moved = e.live;
        liveFlipped |= e.live;
        e.live = false;
        SetKind(e, 0);
        // Not live: the item sorts to the end of the sweep, after every live one.
        e.item.minX = e.item.maxX = std::numeric_limits<float>::infinity();
    }

    // The packed box and the sweep item's bounds of a box: the world bounds
    // reach, on each world axis, the sum of the half extents' shadows on it.
    [[gnu::always_inline]] static void TakeBox(Entry& e, Vec3 center, const Axes& axes, Vec3 half) {
#if defined(__SSE2__)
        const __m128 sign = _mm_set1_ps(-0.0f);
        __m128 u0 = _mm_set_ps(0, axes.u[0].z, axes.u[0].y, axes.u[0].x);
        __m128 u1 = _mm_set_ps(0, axes.u[1].z, axes.u[1].y, axes.u[1].x);
        __m128 u2 = _mm_set_ps(0, axes.u[2].z, axes.u[2].y, axes.u[2].x);
        const __m128 h = _mm_set_ps(0, half.z, half.y, half.x);
        const __m128 c = _mm_set_ps(0, center.z, center.y, center.x);
        // Lane k: |u0[k]| hx + |u1[k]| hy + |u2[k]| hz, summed left to right as the scalar form does.
        const __m128 ext = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_andnot_ps(sign, u0), _mm_shuffle_ps(h, h, _MM_SHUFFLE(0, 0, 0, 0))),
                       _mm_mul_ps(_mm_andnot_ps(sign, u1), _mm_shuffle_ps(h, h, _MM_SHUFFLE(1, 1, 1, 1)))),
            _mm_mul_ps(_mm_andnot_ps(sign, u2), _mm_shuffle_ps(h, h, _MM_SHUFFLE(2, 2, 2, 2))));
        const __m128 lo = _mm_sub_ps(c, ext);
        const __m128 negHi = _mm_xor_ps(_mm_add_ps(c, ext), sign);
        _mm_store_ss(&e.item.minX, lo);
        _mm_store_ss(&e.item.maxX, _mm_xor_ps(negHi, sign));
        _mm_store_ps(e.item.yz, _mm_shuffle_ps(lo, negHi, _MM_SHUFFLE(2, 1, 2, 1)));
        // The rows: lane i of packed.ax is axis i's x.
        __m128 u3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(u0, u1, u2, u3);
        _mm_store_ps(e.packed.ax, u0);
        _mm_store_ps(e.packed.ay, u1);
        _mm_store_ps(e.packed.az, u2);
        _mm_store_ps(e.packed.c, c);
        _mm_store_ps(e.packed.h, h);
#else
        Vec3 ext;
        for (int k = 0; k < 3; ++k)
            ext[k] = std::fabs(axes.u[0][k]) * half.x + std::fabs(axes.u[1][k]) * half.y +
                     std::fabs(axes.u[2][k]) * half.z;
        Pack(e.packed, center, axes, half);
        const Vec3 lo = center - ext, hi = center + ext;
        e.item.minX = lo.x;
        e.item.maxX = hi.x;
        e.item.yz[0] = lo.y;
        e.item.yz[1] = lo.z;
        e.item.yz[2] = -hi.y;
        e.item.yz[3] = -hi.z;
#endif
    }

    // Whether every live collider's box is the one the last step took.
    bool Fresh(const Engine& engine) const {
        return stepped && !sweepStale && engine.structureVersion() == structureSeen &&
               engine.placementChanges() == placementSeen &&
               colliderShapeEdits.load(std::memory_order_relaxed) == shapeEditsSeen;
    }

    void BuildRayTree() {
        rayItems.clear();
        rayNodes.clear();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (!e.live) continue;
            RayItem item;
            const Vec3 lo = e.lo(), hi = e.hi();
            for (int k = 0; k < 3; ++k) {
                float margin = BoundsMargin(lo[k], hi[k]);
                item.lo[k] = lo[k] - margin;
                item.hi[k] = hi[k] + margin;
            }
            item.entry = static_cast<std::uint32_t>(i);
            item.trigger = e.trigger;
            rayItems.push_back(item);
        }
        if (!rayItems.empty()) {
            rayNodes.push_back({});
            BuildRayNode(0, 0, static_cast<std::uint32_t>(rayItems.size()));
        }
        FillRayLanes();
    }

    void FillRayLanes() {
#if defined(__SSE2__)
        RayLanes& l = *rayLanes;
        l.count = rayItems.size() <= kRayLanesUpTo ? rayItems.size() : 0;
        l.triggers = 0;
        for (std::size_t i = 0; i < l.count; ++i) {
            const RayItem& it = rayItems[i];
            for (int k = 0; k < 3; ++k) {
                l.lo[k][i] = it.lo[k];
                l.hi[k][i] = it.hi[k];
            }
            l.triggers |= static_cast<std::uint64_t>(it.trigger) << i;
        }
#endif
    }

    void RefitRayTree() {
        for (RayItem& item : rayItems) {
            const Entry& e = entries[item.entry];
            item.trigger = e.trigger;
            const Vec3 lo = e.lo(), hi = e.hi();
            for (int k = 0; k < 3; ++k) {
                float margin = BoundsMargin(lo[k], hi[k]);
                item.lo[k] = lo[k] - margin;
                item.hi[k] = hi[k] + margin;
            }
        }
        // Children come after their parent, so going backwards meets them first.
        for (std::size_t i = rayNodes.size(); i-- > 0;) {
            RayNode& n = rayNodes[i];
            for (int k = 0; k < 3; ++k) {
                n.lo[k] = kInf;
                n.hi[k] = -kInf;
            }
            auto take = [&n](const float lo[3], const float hi[3]) {
                for (int k = 0; k < 3; ++k) {
                    n.lo[k] = std::min(n.lo[k], lo[k]);
                    n.hi[k] = std::max(n.hi[k], hi[k]);
                }
            };
            if (n.count == 0) {
                take(rayNodes[n.first].lo, rayNodes[n.first].hi);
                take(rayNodes[n.first + 1].lo, rayNodes[n.first + 1].hi);
            } else {
                for (std::uint32_t j = n.first; j < n.first + n.count; ++j) take(rayItems[j].lo, rayItems[j].hi);
            }
        }
        FillRayLanes();
    }

    // Splits at the median of the items' middles along the axis they spread
    // most on, so that the depth stays near log2 of the count.
    void BuildRayNode(std::size_t node, std::uint32_t first, std::uint32_t count) {
        RayNode n;
        float mid[3][2] = {{kInf, -kInf}, {kInf, -kInf}, {kInf, -kInf}};
        for (int k = 0; k < 3; ++k) {
            n.lo[k] = kInf;
            n.hi[k] = -kInf;
        }
        for (std::uint32_t i = first; i < first + count; ++i) {
            const RayItem& it = rayItems[i];
            for (int k = 0; k < 3; ++k) {
                n.lo[k] = std::min(n.lo[k], it.lo[k]);
                n.hi[k] = std::max(n.hi[k], it.hi[k]);
                float c = it.lo[k] + it.hi[k];
                mid[k][0] = std::min(mid[k][0], c);
                mid[k][1] = std::max(mid[k][1], c);
            }
        }
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (mid[k][1] - mid[k][0] > mid[axis][1] - mid[axis][0]) axis = k;
        if (count <= kRayLeafSize || !(mid[axis][1] > mid[axis][0])) {
            n.first = first;
            n.count = count;
            rayNodes[node] = n;
            return;
        }
        const std::uint32_t half = count / 2;
        auto begin = rayItems.begin() + first;
        std::nth_element(begin, begin + half, begin + count, [axis](const RayItem& a, const RayItem& b) {
            float ca = a.lo[axis] + a.hi[axis], cb = b.lo[axis] + b.hi[axis];
            return ca != cb ? ca < cb : a.entry < b.entry;
        });
        const std::size_t children = rayNodes.size();
        n.first = static_cast<std::uint32_t>(children);
        n.count = 0;
        rayNodes[node] = n;
        rayNodes.resize(children + 2);
        BuildRayNode(children, first, half);
        BuildRayNode(children + 1, first + half, count - half);
    }

    // The exact test of an entry whose bounds the ray may enter: kept when it
    // is the nearest hit so far, of equal distances the one made first (the
    // lowest entry), with the reach cut down to it.
    [[gnu::always_inline]] void TakeIfNearer(std::uint32_t entry, Vec3 origin, Vec3 dir, float maxDistance,
                                             bool& found, std::uint32_t& bestEntry, float& bestDistance,
                                             float& reach) const {
        const Entry& e = entries[entry];
        float t;
        if (!RayEnters(e.center(), e.axes(), e.half(), origin, dir, t) || t > maxDistance) return;
        if (found && !(t < bestDistance || (t == bestDistance && entry < bestEntry))) return;
        found = true;
        bestDistance = t;
        bestEntry = entry;
        reach = std::min(bestDistance, maxDistance);
    }

    // The nearest entry the ray enters within maxDistance; of equal distances
    // the one made first (the lowest entry), as the scan finds it.
    bool RayTreeHit(Vec3 origin, Vec3 dir, float maxDistance, bool includeTriggers, std::uint32_t& bestEntry,
                    float& bestDistance) const {
        if (rayNodes.empty()) return false;
#if defined(__SSE2__)
        if (rayLanes->count) return RayLanesHit(origin, dir, maxDistance, includeTriggers, bestEntry, bestDistance);
#endif
        const float o[3] = {origin.x, origin.y, origin.z};
        const float d[3] = {dir.x, dir.y, dir.z};
        float inv[3];
        for (int k = 0; k < 3; ++k) inv[k] = d[k] != 0 ? 1.0f / d[k] : 0.0f;
        bool found = false;
        float reach = maxDistance;
        struct Pending {
            std::uint32_t node;
            float enter;
        };
        // Median splits keep the depth near log2 of the count; each level leaves at most one node waiting.
        Pending stack[64];
        int top = 0;
        float enter;
        if (!RayMayEnterWidened(rayNodes[0].lo, rayNodes[0].hi, o, d, inv, reach, enter)) return false;
        stack[top++] = {0, enter};
        while (top > 0) {
            const Pending p = stack[--top];
            // What RayMayEnterWidened would say now that the reach has shrunk.
            if (p.enter > reach * (1 + 1e-5f) + 1e-4f) continue;
            const RayNode& n = rayNodes[p.node];
            if (n.count == 0) {
                const RayNode& a = rayNodes[n.first];
                const RayNode& b = rayNodes[n.first + 1];
                float ea = 0, eb = 0;
                bool hitA = RayMayEnterWidened(a.lo, a.hi, o, d, inv, reach, ea);
                bool hitB = RayMayEnterWidened(b.lo, b.hi, o, d, inv, reach, eb);
                // The nearer child goes on top, so that its hits can cut the other short.
                if (hitA && hitB && ea <= eb) {
                    stack[top++] = {n.first + 1, eb};
                    stack[top++] = {n.first, ea};
                } else {
                    if (hitA) stack[top++] = {n.first, ea};
                    if (hitB) stack[top++] = {n.first + 1, eb};
                }
                continue;
            }
            for (std::uint32_t i = n.first; i < n.first + n.count; ++i) {
                const RayItem& it = rayItems[i];
                if (it.trigger && !includeTriggers) continue;
                float unused;
                if (!RayMayEnterWidened(it.lo, it.hi, o, d, inv, reach, unused)) continue;
                TakeIfNearer(it.entry, origin, dir, maxDistance, found, bestEntry, bestDistance, reach);
            }
        }
        return found;
    }

#if defined(__SSE2__)
    // RayTreeHit by the lanes: every box's bounds as RayMayEnterWidened
    // tests them, four boxes at a time, then the boxes whose bounds the ray
    // may enter, nearest first, by the exact test, as far as one of them
    // can still be the nearest hit. The same boxes pass and the same one wins.
    bool RayLanesHit(Vec3 origin, Vec3 dir, float maxDistance, bool includeTriggers, std::uint32_t& bestEntry,
                     float& bestDistance) const {
        const RayLanes& l = *rayLanes;
        const float o[3] = {origin.x, origin.y, origin.z};
        const float d[3] = {dir.x, dir.y, dir.z};
        __m128 from[3], inv[3];
        for (int k = 0; k < 3; ++k) {
            from[k] = _mm_set1_ps(o[k]);
            inv[k] = _mm_set1_ps(d[k] != 0 ? 1.0f / d[k] : 0.0f);
        }
        struct Candidate {
            float enter;
            std::uint32_t lane;
        };
        Candidate candidates[kRayLanesUpTo];
        std::size_t found = 0;
        const __m128 zero = _mm_setzero_ps();
        const std::uint64_t wanted = includeTriggers ? ~std::uint64_t{0} : ~l.triggers;
        for (std::size_t i = 0; i < l.count; i += 4) {
            __m128 enter = zero, exit = _mm_set1_ps(maxDistance);
            __m128 open = _mm_castsi128_ps(_mm_set1_epi32(-1));
            for (int k = 0; k < 3; ++k) {
                const __m128 a = _mm_sub_ps(_mm_load_ps(&l.lo[k][i]), from[k]);
                const __m128 b = _mm_sub_ps(_mm_load_ps(&l.hi[k][i]), from[k]);
                if (d[k] == 0) {
                    open = _mm_and_ps(open, _mm_and_ps(_mm_cmpngt_ps(a, zero), _mm_cmpnlt_ps(b, zero)));
                    continue;
                }
                const __m128 t1 = _mm_mul_ps(a, inv[k]), t2 = _mm_mul_ps(b, inv[k]);
                enter = _mm_max_ps(enter, _mm_min_ps(t1, t2));
                exit = _mm_min_ps(exit, _mm_max_ps(t1, t2));
            }
            const __m128 limit = _mm_add_ps(_mm_mul_ps(exit, _mm_set1_ps(1 + 1e-5f)), _mm_set1_ps(1e-4f));
            open = _mm_and_ps(open, _mm_cmpngt_ps(enter, limit));
            unsigned bits = static_cast<unsigned>(_mm_movemask_ps(open)) & static_cast<unsigned>(wanted >> i) & 15u;
            if (l.count - i < 4) bits &= (1u << (l.count - i)) - 1;
            if (!bits) continue;
            alignas(16) float enters[4];
            _mm_store_ps(enters, enter);
            for (; bits; bits &= bits - 1) {
                const unsigned lane = static_cast<unsigned>(__builtin_ctz(bits));
                // Kept in order of where the ray may enter: there are few.
                std::size_t at = found++;
                for (; at > 0 && candidates[at - 1].enter > enters[lane]; --at) candidates[at] = candidates[at - 1];
                candidates[at] = {enters[lane], static_cast<std::uint32_t>(i + lane)};
            }
        }
        bool hit = false;
        float reach = maxDistance;
        for (std::size_t c = 0; c < found; ++c) {
            // As the tree's walk cuts short: no box further in can be nearer.
            if (candidates[c].enter > reach * (1 + 1e-5f) + 1e-4f) break;
            TakeIfNearer(rayItems[candidates[c].lane].entry, origin, dir, maxDistance, hit, bestEntry, bestDistance,
                         reach);
        }
        return hit;
    }
#endif

    void SortSweep() {
        const std::size_t n = entries.size();
        const Entry* es = entries.data();
        if (sweepStale) {
            sweepStale = false;
            // The padding after the entries' items stays as it is until their count changes.
            const std::size_t size = n + kLanePad;
            for (auto* v : {&lanes.minX, &lanes.maxX, &lanes.loY, &lanes.loZ, &lanes.negHiY, &lanes.negHiZ}) {
                v->assign(size, 0.0f);
                std::fill(v->begin() + static_cast<std::ptrdiff_t>(n), v->end(), std::numeric_limits<float>::infinity());
            }
            lanes.tag.assign(size, 0);
            // The entries in order, their kinds to be filled in below.
            std::uint32_t* tag = lanes.tag.data();
            for (std::size_t i = 0; i < n; ++i) tag[i] = static_cast<std::uint32_t>(i) << 4;
            std::sort(tag, tag + n, [es](std::uint32_t a, std::uint32_t b) {
                const float ma = es[EntryOf(a)].item.minX, mb = es[EntryOf(b)].item.minX;
                return ma != mb ? ma < mb : a < b;
            });
        }
        // Every item is taken afresh, moved or not: the branch that would
        // skip an unchanged one is a guess the sweep's order keeps getting wrong.
        float *minX = lanes.minX.data(), *maxX = lanes.maxX.data(), *loY = lanes.loY.data(), *loZ = lanes.loZ.data();
        float *negHiY = lanes.negHiY.data(), *negHiZ = lanes.negHiZ.data();
        std::uint32_t* tag = lanes.tag.data();
        // An entry that is not live has no kind bit: it sorts after every
        // live one, where no scan reaches.
        auto take = [&](std::size_t i, std::uint32_t k, const Entry& e) { tag[i] = k << 4 | e.kindBit; };
        std::size_t i = 0;
#if defined(__SSE2__)
        // Four items at a time: their y and z bounds turned from rows into
        // lanes, and their x bounds, which sit side by side in the entry, paired up.
        auto xPair = [](const Entry& e) {
            return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&e.item.minX)));
        };
        for (; i + 4 <= n; i += 4) {
            const std::uint32_t k0 = EntryOf(tag[i]), k1 = EntryOf(tag[i + 1]), k2 = EntryOf(tag[i + 2]),
                                k3 = EntryOf(tag[i + 3]);
            const Entry &e0 = es[k0], &e1 = es[k1], &e2 = es[k2], &e3 = es[k3];
            __m128 y0 = _mm_load_ps(e0.item.yz), y1 = _mm_load_ps(e1.item.yz);
            __m128 y2 = _mm_load_ps(e2.item.yz), y3 = _mm_load_ps(e3.item.yz);
            _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
            _mm_storeu_ps(loY + i, y0);
            _mm_storeu_ps(loZ + i, y1);
            _mm_storeu_ps(negHiY + i, y2);
            _mm_storeu_ps(negHiZ + i, y3);
            const __m128 x01 = _mm_unpacklo_ps(xPair(e0), xPair(e1));  // min0, min1, max0, max1
            const __m128 x23 = _mm_unpacklo_ps(xPair(e2), xPair(e3));
            _mm_storeu_ps(minX + i, _mm_movelh_ps(x01, x23));
            _mm_storeu_ps(maxX + i, _mm_movehl_ps(x23, x01));
            take(i, k0, e0);
            take(i + 1, k1, e1);
            take(i + 2, k2, e2);
            take(i + 3, k3, e3);
        }
#endif
        for (; i < n; ++i) {
            const std::uint32_t k = EntryOf(tag[i]);
            const Entry& e = es[k];
            minX[i] = e.item.minX;
            maxX[i] = e.item.maxX;
            loY[i] = e.item.yz[0];
            loZ[i] = e.item.yz[1];
            negHiY[i] = e.item.yz[2];
            negHiZ[i] = e.item.yz[3];
            take(i, k, e);
        }
        movedItems = kindCount[kMoved] + kindCount[kMoved | kTrigger];
        liveItems = kindCount[kIdleSolid] + kindCount[kTrigger] + movedItems;
        kindsPresent = 0;
        for (unsigned k = 0; k < 4; ++k) kindsPresent |= static_cast<unsigned>(kindCount[k] != 0) << k;
        // Insertion sort, stable: the order barely changes from one step to the next.
        for (std::size_t k = 1; k < n; ++k) {
            if (!(minX[k - 1] > minX[k])) continue;
            const float v[6] = {minX[k], maxX[k], loY[k], loZ[k], negHiY[k], negHiZ[k]};
            const std::uint32_t t = tag[k];
            std::size_t j = k;
            for (; j > 0 && minX[j - 1] > v[0]; --j) {
                minX[j] = minX[j - 1];
                maxX[j] = maxX[j - 1];
                loY[j] = loY[j - 1];
                loZ[j] = loZ[j - 1];
                negHiY[j] = negHiY[j - 1];
                negHiZ[j] = negHiZ[j - 1];
                tag[j] = tag[j - 1];
            }
            minX[j] = v[0];
            maxX[j] = v[1];
            loY[j] = v[2];
            loZ[j] = v[3];
            negHiY[j] = v[4];
            negHiZ[j] = v[5];
            tag[j] = t;
        }
    }

    // Items a and b of the sweep, a the earlier, whose bounds meet: noted by
    // their tags, to be given the exact test once the scans are done. A scan
    // that calls the test itself keeps its own state across every call,
    // and the test's early way out is a guess that goes wrong; one after the
    // other, the tests have nothing to wait for but their own arithmetic.
    [[gnu::always_inline]] static void Meet(Met& met, const std::uint32_t* tag, std::size_t a, std::size_t b) {
        met.out[met.n++] = {tag[a], tag[b]};
    }

    // The exact test of every pair met, and the pair noted if they overlap.
    void TestCandidates() {
        found.resize(candidateCount);
        Pair* out = found.data();
        std::size_t n = 0;
        const Entry* es = entries.data();
        for (std::size_t i = 0; i < candidateCount; ++i) {
            const Candidate c = candidates[i];
            // The exact test is not symmetric to the last bit: a moving trigger
            // goes first against an idle solid, any other pair in sweep order.
            const bool aFirst = (c.a & kKindBits) != 1u << kIdleSolid;
            const std::uint32_t f = EntryOf(aFirst ? c.a : c.b);
            const std::uint32_t g = EntryOf(aFirst ? c.b : c.a);
            const Entry& ef = es[f];
            const Entry& eg = es[g];
            const bool overlap = OverlapPacked(ef.packed, eg.packed);
            // Ordered without a branch: which of the two was made first is anyone's guess.
            const bool fLow = ef.id < eg.id;
            out[n] = Pair{fLow ? ef.id : eg.id, fLow ? eg.id : ef.id, fLow ? f : g, fLow ? g : f};
            n += overlap;
        }
        found.resize(n);
    }

    // Overlapping pairs with at least one moved member and at least one
    // trigger. Both ways below meet every pair whose x ranges meet once, a
    // pair of moved items from the one further left (the first in the sweep
    // of two that start together), and test the same pairs.
    void Sweep() {
        // Most steps of a level move a few colliders among many idle ones:
        // then only the moved ones look. When many move, every item looks
        // forward, which saves the look back.
        if (movedItems * 4 < liveItems)
            SweepFromMoved();
        else
            SweepForward();
        TestCandidates();
        std::sort(found.begin(), found.end());
    }

    // Each live item is tested against those after it in the sweep that
    // start before it ends. An item with no kind to meet among the live ones
    // (an idle solid while no trigger moves) is passed over.
    void SweepForward() {
        // Room for every pair of live items at once while that is little,
        // else scan by scan.
        const std::size_t live = liveItems;
        if (live <= kRoomAtOnce) {
            Met met{candidates.data(), 0};
            MakeRoom(met, live * live / 2);
            SweepForward<true>(met);
        } else {
            SweepForward<false>(Met{candidates.data(), 0});
        }
    }
    static constexpr std::size_t kRoomAtOnce = 128;
    template <bool kRoomMade>
    void SweepForward(Met met) {
        const std::size_t live = liveItems;
        const unsigned present = kindsPresent;
        const LaneView view = View();
        const std::uint32_t* tag = view.tag;
        for (std::size_t r = 0; r < live; ++r) {
            const unsigned meets = kMeetsByBit[tag[r] & kKindBits] & present;
            if (!meets) continue;
            if (!kRoomMade) MakeRoom(met, live - r);
            ScanForward(met, view, r, meets);
        }
        candidateCount = met.n;
    }

#if defined(__SSE2__)
    // The items after r that start before it ends, four at a time; a bit per
    // item whose bounds meet r's and whose kind r can meet, noted in sweep
    // order. A first block of eight, taken without asking whether the scan
    // goes on, ends more scans without the loop's guess but costs every scan
    // a block, which side by side is the dearer of the two. A live item
    // starts below infinity: even a box reaching to infinity stops its scan
    // at the padding.
    [[gnu::always_inline]] void ScanForward(Met& met, const LaneView& view, std::size_t r, unsigned meets) {
        const float *minXs = view.minX, *loY = view.loY, *loZ = view.loZ;
        const float *negHiY = view.negHiY, *negHiZ = view.negHiZ;
        const std::uint32_t* tag = view.tag;
        const float maxXs = std::min(view.maxX[r], std::numeric_limits<float>::max());
        const __m128 maxX = _mm_set1_ps(maxXs);
        // r's own y and z bounds from its entry, all four in one load and
        // negated at once: (-loY, -loZ, hiY, hiZ).
        const __m128 own =
            _mm_xor_ps(_mm_load_ps(entries[EntryOf(tag[r])].item.yz), _mm_set1_ps(-0.0f));
        const __m128 hiY = _mm_shuffle_ps(own, own, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 hiZ = _mm_shuffle_ps(own, own, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 negLoY = _mm_shuffle_ps(own, own, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 negLoZ = _mm_shuffle_ps(own, own, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128i want = _mm_set1_epi32(static_cast<int>(meets));
        auto block = [&](std::size_t o) {
            __m128 ok = _mm_cmple_ps(_mm_loadu_ps(minXs + o), maxX);
            ok = _mm_and_ps(ok, _mm_cmple_ps(_mm_loadu_ps(loY + o), hiY));
            ok = _mm_and_ps(ok, _mm_cmple_ps(_mm_loadu_ps(loZ + o), hiZ));
            ok = _mm_and_ps(ok, _mm_cmple_ps(_mm_loadu_ps(negHiY + o), negLoY));
            ok = _mm_and_ps(ok, _mm_cmple_ps(_mm_loadu_ps(negHiZ + o), negLoZ));
            const __m128i kinds = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tag + o)), want);
            ok = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(kinds, _mm_setzero_si128())), ok);
            return static_cast<unsigned>(_mm_movemask_ps(ok));
        };
        auto test = [&](std::size_t o, unsigned bits) {
            for (; bits; bits &= bits - 1) Meet(met, tag, r, o + static_cast<unsigned>(__builtin_ctz(bits)));
        };
        std::size_t o = r + 1;
        const unsigned first = block(o);
        if (first) test(o, first);
        for (o += 4; !(minXs[o - 1] > maxXs); o += 4)
            if (const unsigned bits = block(o)) test(o, bits);
    }
#else
    [[gnu::always_inline]] void ScanForward(Met& met, const LaneView& view, std::size_t r, unsigned meets) {
        const float *minX = view.minX, *loY = view.loY, *loZ = view.loZ;
        const float *negHiY = view.negHiY, *negHiZ = view.negHiZ;
        const std::uint32_t* tag = view.tag;
        const float maxX = std::min(view.maxX[r], std::numeric_limits<float>::max());
        const float hiY = -negHiY[r], hiZ = -negHiZ[r], negLoY = -loY[r], negLoZ = -loZ[r];
        for (std::size_t o = r + 1; !(minX[o] > maxX); ++o)
            if ((loY[o] <= hiY) & (loZ[o] <= hiZ) & (negHiY[o] <= negLoY) & (negHiZ[o] <= negLoZ) &
                ((tag[o] & meets) != 0))
                Meet(met, tag, r, o);
    }
#endif

    // A moved item is tested against every item after it that starts
    // before it ends, and against the idle ones before it that still reach
    // it; the moved ones before it met it on their own way forward.
    void SweepFromMoved() {
        const std::size_t live = liveItems;
        const unsigned present = kindsPresent;
        const float *minX = lanes.minX.data(), *maxX = lanes.maxX.data(), *loY = lanes.loY.data();
        const float *loZ = lanes.loZ.data(), *negHiY = lanes.negHiY.data(), *negHiZ = lanes.negHiZ.data();
        const std::uint32_t* tag = lanes.tag.data();
        // reachIdle[k]: the furthest right any idle item up to k reaches, so
        // that the look back stops once nothing further back can reach.
        reachIdle.resize(live);
        float reach = -std::numeric_limits<float>::infinity();
        for (std::size_t k = 0; k < live; ++k) {
            reach = (tag[k] & kMovedKinds) ? reach : std::max(reach, maxX[k]);
            reachIdle[k] = reach;
        }
        const LaneView view = View();
        Met met{candidates.data(), 0};
        for (std::size_t r = 0; r < live; ++r) {
            if (!(tag[r] & kMovedKinds)) continue;
            const unsigned meets = kMeetsByBit[tag[r] & kKindBits] & present;
            if (!meets) continue;
            // Forward over the items after r, back over those before it.
            MakeRoom(met, live);
            ScanForward(met, view, r, meets);
            const unsigned idleMeets = meets & (1u << kIdleSolid | 1u << kTrigger);
            if (!idleMeets) continue;
            const float minXr = minX[r];
            const float hiY = -negHiY[r], hiZ = -negHiZ[r], negLoY = -loY[r], negLoZ = -loZ[r];
            // Bounds and kind in one test, without a branch for each: which
            // of them parts a pair is anyone's guess.
            for (std::size_t j = r; j-- > 0 && !(reachIdle[j] < minXr);) {
                const bool meet = (loY[j] <= hiY) & (loZ[j] <= hiZ) & (negHiY[j] <= negLoY) & (negHiZ[j] <= negLoZ) &
                                  ((tag[j] & idleMeets) != 0) & !(maxX[j] < minXr);
                if (meet) Meet(met, tag, j, r);
            }
        }
        candidateCount = met.n;
    }
};

Physics::Physics(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}

Physics::~Physics() = default;

void Physics::Register(Collider* collider) {
    if (!collider) return;
    std::uint64_t id = collider->TrackingId();
    auto it = impl_->Find(id);
    if (it != impl_->entries.end() && it->id == id) return;
    Impl::Entry e;
    e.handle = Handle<Collider>(collider);
    e.id = id;
    impl_->entries.insert(it, std::move(e));
    impl_->sweepStale = true;
}

void Physics::Unregister(Collider* collider) {
    if (!collider) return;
    std::uint64_t id = collider->TrackingId();
    auto it = impl_->Find(id);
    if (it == impl_->entries.end() || it->id != id) return;
    impl_->Forget(*it);
    impl_->entries.erase(it);
    impl_->sweepStale = true;
}

std::size_t Physics::colliderCount() const { return impl_->entries.size(); }

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, bool includeTriggers) const {
    hit = RaycastHit{};
    float len = direction.length();
    if (!(len > 1e-12f) || !(maxDistance >= 0)) return false;
    Vec3 dir = direction / len;
    Impl& m = *impl_;
    // Const to its callers, but the first ray after a step builds or refits
    // the tree: like the rest of the engine, rays are for one thread.
    if (m.Fresh(engine_)) {
        if (m.rayTreeVersion != m.boxesVersion) {
            if (m.rayTreeLiveSet == m.liveSetVersion && m.refitsLeft > 0) {
                m.RefitRayTree();
                --m.refitsLeft;
            } else {
                m.BuildRayTree();
                m.rayTreeLiveSet = m.liveSetVersion;
                m.refitsLeft = Impl::kRefitsBetweenBuilds;
            }
            m.rayTreeVersion = m.boxesVersion;
        }
        std::uint32_t entry = 0;
        float t = 0;
        if (!m.RayTreeHit(origin, dir, maxDistance, includeTriggers, entry, t)) return false;
        hit.collider = m.entries[entry].collider;
        hit.distance = t;
        hit.point = origin + dir * t;
        return true;
    }
    // Something changed since the last step: scan, taking each box afresh where it may have.
    Collider* best = nullptr;
    float bestDistance = 0;
    // Entries are in creation order, so keeping the first of equal distances
    // lets the collider made first win a tie.
    for (const Impl::Entry& e : impl_->entries) {
        Collider* c = e.handle.get();
        if (!c || !c->IsLive() || (!includeTriggers && c->isTrigger)) continue;
        float t;
        // The box the last step took stands while neither the object's
        // placement nor the collider's own fields have changed since: it is
        // the box WorldBox() would make now, with its axes already worked out.
        if (e.live && c->object().placementVersion() == e.placementVersion && c->center == e.localCenter &&
            c->size == e.localSize) {
            // Its world bounds first, a little widened so that rounding can
            // never turn away a ray the exact test would let in.
            float reach = best ? std::min(bestDistance, maxDistance) : maxDistance;
            if (!RayMayEnterBounds(e.lo(), e.hi(), origin, dir, reach)) continue;
            if (!RayEnters(e.center(), e.axes(), e.half(), origin, dir, t)) continue;
        } else {
            OrientedBox b = c->WorldBox();
            if (!Finite(b)) continue;
            if (!RayEnters(b.center, AxesOf(b.rotation), b.halfExtents, origin, dir, t)) continue;
        }
        if (t > maxDistance) continue;
        if (!best || t < bestDistance) {
            best = c;
            bestDistance = t;
        }
    }
    if (!best) return false;
    hit.collider = best;
    hit.distance = bestDistance;
    hit.point = origin + dir * bestDistance;
    return true;
}

void Physics::Step() {
    Impl& m = *impl_;
    if (m.dispatching) return;  // a handler stepping the world again would report the same contacts twice

    // Colliders come and go through Register and Unregister, which mark the
    // sweep stale; they die, show, hide and switch only with a bump of the
    // structure version.
    const std::uint64_t version = engine_.structureVersion();
    const bool sameStructure = version == m.structureSeen && !m.sweepStale;
    m.structureSeen = version;
    if (!sameStructure) {
        // Colliders freed without being unregistered leave empty handles behind.
        // Counted out first: remove_if leaves the tail's contents unspecified.
        for (const Impl::Entry& e : m.entries)
            if (!e.handle) m.Forget(e);
        auto dead = std::remove_if(m.entries.begin(), m.entries.end(), [](const Impl::Entry& e) { return !e.handle; });
        if (dead != m.entries.end()) {
            m.entries.erase(dead, m.entries.end());
            m.sweepStale = true;
        }
    }

    m.liveFlipped = false;
    const bool shapesSame = m.stepped && colliderShapeEdits.load(std::memory_order_relaxed) == m.shapeEditsSeen;
    bool anyMoved = m.Refresh(sameStructure, shapesSame);
    if (!sameStructure || m.liveFlipped) ++m.liveSetVersion;
    m.stepped = true;
    m.placementSeen = engine_.placementChanges();
    m.shapeEditsSeen = colliderShapeEdits.load(std::memory_order_relaxed);
    if (!anyMoved && !m.sweepStale) return;  // nothing changed: every pair keeps its state
    ++m.boxesVersion;

    // Pairs of two unchanged colliders keep their state without a new test.
    const bool entriesChanged = m.sweepStale;
    // Every pair is written and the count moves on by whether it stays:
    // which pairs have a moved member is anyone's guess.
    m.kept.resize(m.pairs.size());
    std::size_t keptCount = 0;
    for (Pair p : m.pairs) {
        if (entriesChanged) {
            auto a = m.Find(p.lo);
            auto b = m.Find(p.hi);
            if (a == m.entries.end() || a->id != p.lo || b == m.entries.end() || b->id != p.hi) continue;
            p.loEntry = static_cast<std::uint32_t>(a - m.entries.begin());
            p.hiEntry = static_cast<std::uint32_t>(b - m.entries.begin());
        }
        const Impl::Entry& a = m.entries[p.loEntry];
        const Impl::Entry& b = m.entries[p.hiEntry];
        m.kept[keptCount] = p;
        keptCount += a.live & b.live & !a.moved & !b.moved;
    }
    m.kept.resize(keptCount);

    m.SortSweep();
    m.Sweep();

    // Both lists are sorted: a pair found now that was not there before began this step.
    m.contacts.clear();
    std::size_t k = 0;
    for (const Pair& p : m.found) {
        while (k < m.pairs.size() && m.pairs[k] < p) ++k;
        if (k == m.pairs.size() || !(m.pairs[k] == p))
            m.contacts.push_back({m.entries[p.loEntry].handle, m.entries[p.hiEntry].handle});
    }
    m.next.clear();
    std::merge(m.kept.begin(), m.kept.end(), m.found.begin(), m.found.end(), std::back_inserter(m.next));
    m.pairs.swap(m.next);
    if (m.contacts.empty()) return;

    // Handlers may add, switch off or hide colliders; each call checks again
    // that both are still live.
    ScopedFlag dispatching(m.dispatching);
    auto both = [](const Impl::Contact& c) {
        Collider* a = c.first.get();
        Collider* b = c.second.get();
        return a && b && a->IsLive() && b->IsLive();
    };
    auto tell = [&](const Impl::Contact& c, Collider& self, Collider& other) {
        SceneObject& o = self.object();
        std::size_t count = o.components().size();
        for (std::size_t i = 0; i < count && i < o.components().size(); ++i) {
            if (!both(c)) return;
            Component* comp = o.components()[i].get();
            if (comp->created() && comp->IsAlive() && comp->isActiveAndEnabled()) comp->OnTriggerEntered(other);
        }
    };
    for (std::size_t n = 0; n < m.contacts.size(); ++n) {
        Impl::Contact c = m.contacts[n];
        if (both(c)) tell(c, *c.first, *c.second);
        if (both(c)) tell(c, *c.second, *c.first);
    }
    m.contacts.clear();
}

}  // namespace clearlot
