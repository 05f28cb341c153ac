// The queries: rays with their first hit and distance, and the point of a
// box nearest to a point. While nothing changed since the last step a ray
// walks a tree of the boxes that step took (among few boxes it tests four
// boxes' bounds at a time instead); otherwise it scans every collider.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Engine.h"
#include "engine/PhysicsBoxes.h"
#include "engine/PhysicsImpl.h"
#include "engine/SceneObject.h"

namespace clearlot {

using physics_detail::Axes;
using physics_detail::AxesOf;
using physics_detail::FiniteBox;

namespace {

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

bool Finite(const OrientedBox& b) { return FiniteBox(b.center, b.rotation, b.halfExtents); }

}  // namespace

bool RayEntersBox(const OrientedBox& box, Vec3 origin, Vec3 unitDirection, float& distance) {
    return RayEnters(box.center, AxesOf(box.rotation), box.halfExtents, origin, unitDirection, distance);
}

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

inline bool Physics::Impl::Fresh(const Engine& engine) const {
    return stepped && !sweepStale && engine.structureVersion() == structureSeen &&
           engine.placementChanges() == placementSeen &&
           colliderShapeEdits.load(std::memory_order_relaxed) == shapeEditsSeen;
}

inline void Physics::Impl::BuildRayTree() {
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

inline void Physics::Impl::FillRayLanes() {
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

inline void Physics::Impl::RefitRayTree() {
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

inline void Physics::Impl::BuildRayNode(std::size_t node, std::uint32_t first, std::uint32_t count) {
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

inline void Physics::Impl::TakeIfNearer(std::uint32_t entry, Vec3 origin, Vec3 dir, float maxDistance, bool& found,
                                        std::uint32_t& bestEntry, float& bestDistance, float& reach) const {
    const Entry& e = entries[entry];
    float t;
    if (!RayEnters(e.center(), e.axes(), e.half(), origin, dir, t) || t > maxDistance) return;
    if (found && !(t < bestDistance || (t == bestDistance && entry < bestEntry))) return;
    found = true;
    bestDistance = t;
    bestEntry = entry;
    reach = std::min(bestDistance, maxDistance);
}

inline bool Physics::Impl::RayTreeHit(Vec3 origin, Vec3 dir, float maxDistance, bool includeTriggers,
                                      std::uint32_t& bestEntry, float& bestDistance) const {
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
inline bool Physics::Impl::RayLanesHit(Vec3 origin, Vec3 dir, float maxDistance, bool includeTriggers,
                                       std::uint32_t& bestEntry, float& bestDistance) const {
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
        TakeIfNearer(rayItems[candidates[c].lane].entry, origin, dir, maxDistance, hit, bestEntry, bestDistance, reach);
    }
    return hit;
}
#endif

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

}  // namespace clearlot
