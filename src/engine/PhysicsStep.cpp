// The overlap step: each frame, every collider's box taken afresh where it
// moved, the pairs whose bounds meet found by a sweep along x, the exact test
// of each, and the contacts that began reported to both objects.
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
#include "engine/PhysicsBoxes.h"
#include "engine/PhysicsImpl.h"
#include "engine/SceneObject.h"

namespace clearlot {

using physics_detail::AxesOf;
using physics_detail::FiniteBox;
using physics_detail::Overlap;
using physics_detail::OverlapPacked;
using physics_detail::Pack;
using physics_detail::PackedBox;
using Pair = physics_detail::Pair;

bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b) {
    return Overlap(a.center, AxesOf(a.rotation), a.halfExtents, b.center, AxesOf(b.rotation), b.halfExtents);
}

bool BoxesOverlapInStep(const OrientedBox& a, const OrientedBox& b) {
    PackedBox pa, pb;
    Pack(pa, a.center, AxesOf(a.rotation), a.halfExtents);
    Pack(pb, b.center, AxesOf(b.rotation), b.halfExtents);
    return OverlapPacked(pa, pb);
}

inline bool Physics::Impl::Refresh(bool sameStructure, bool shapesSame) {
    bool any = false;
    for (Entry& e : entries) {
        RefreshEntry(e, sameStructure, shapesSame);
        any |= e.moved;
    }
    return any;
}

inline void Physics::Impl::Stands(Entry& e) {
    if (!e.moved) return;
    e.moved = false;
    SetKind(e, 1u << static_cast<unsigned>(e.trigger));
}

inline void Physics::Impl::SetKind(Entry& e, unsigned kindBit) {
    if (e.kindBit == kindBit) return;
    if (e.kindBit) --kindCount[KindOf(e.kindBit)];
    if (kindBit) ++kindCount[KindOf(kindBit)];
    e.kindBit = static_cast<std::uint8_t>(kindBit);
}

inline void Physics::Impl::RefreshEntry(Entry& e, bool sameStructure, bool shapesSame) {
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
        if (e.live && e.trigger == trigger && center == e.center() && rotation == e.rotation && half == e.half()) {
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

inline void Physics::Impl::TakeBox(Entry& e, Vec3 center, const Axes& axes, Vec3 half) {
#if defined(__SSE2__)
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 u0 = _mm_set_ps(0, axes.u[0].z, axes.u[0].y, axes.u[0].x);
    __m128 u1 = _mm_set_ps(0, axes.u[1].z, axes.u[1].y, axes.u[1].x);
    __m128 u2 = _mm_set_ps(0, axes.u[2].z, axes.u[2].y, axes.u[2].x);
    const __m128 h = _mm_set_ps(0, half.z, half.y, half.x);
    const __m128 c = _mm_set_ps(0, center.z, center.y, center.x);
    // Lane k: |u0[k]| hx + |u1[k]| hy + |u2[k]| hz, summed left to right as the scalar form does.
    const __m128 ext =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(sign, u0), _mm_shuffle_ps(h, h, _MM_SHUFFLE(0, 0, 0, 0))),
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
        ext[k] = std::fabs(axes.u[0][k]) * half.x + std::fabs(axes.u[1][k]) * half.y + std::fabs(axes.u[2][k]) * half.z;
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

inline void Physics::Impl::SortSweep() {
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

inline void Physics::Impl::Meet(Met& met, const std::uint32_t* tag, std::size_t a, std::size_t b) {
    met.out[met.n++] = {tag[a], tag[b]};
}

inline void Physics::Impl::TestCandidates() {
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

inline void Physics::Impl::Sweep() {
    // Most steps of a level move a few colliders among many idle ones:
    // then only the moved ones look. When many move, every item looks
    // forward, which saves the look back.
    if (movedItems * 4 < liveItems) SweepFromMoved();
    else SweepForward();
    TestCandidates();
    std::sort(found.begin(), found.end());
}

inline void Physics::Impl::SweepForward() {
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

template <bool kRoomMade>
inline void Physics::Impl::SweepForward(Met met) {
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
inline void Physics::Impl::ScanForward(Met& met, const LaneView& view, std::size_t r, unsigned meets) {
    const float *minXs = view.minX, *loY = view.loY, *loZ = view.loZ;
    const float *negHiY = view.negHiY, *negHiZ = view.negHiZ;
    const std::uint32_t* tag = view.tag;
    const float maxXs = std::min(view.maxX[r], std::numeric_limits<float>::max());
    const __m128 maxX = _mm_set1_ps(maxXs);
    // r's own y and z bounds from its entry, all four in one load and
    // negated at once: (-loY, -loZ, hiY, hiZ).
    const __m128 own = _mm_xor_ps(_mm_load_ps(entries[EntryOf(tag[r])].item.yz), _mm_set1_ps(-0.0f));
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
inline void Physics::Impl::ScanForward(Met& met, const LaneView& view, std::size_t r, unsigned meets) {
    const float *minX = view.minX, *loY = view.loY, *loZ = view.loZ;
    const float *negHiY = view.negHiY, *negHiZ = view.negHiZ;
    const std::uint32_t* tag = view.tag;
    const float maxX = std::min(view.maxX[r], std::numeric_limits<float>::max());
    const float hiY = -negHiY[r], hiZ = -negHiZ[r], negLoY = -loY[r], negLoZ = -loZ[r];
    for (std::size_t o = r + 1; !(minX[o] > maxX); ++o)
        if ((loY[o] <= hiY) & (loZ[o] <= hiZ) & (negHiY[o] <= negLoY) & (negHiZ[o] <= negLoZ) & ((tag[o] & meets) != 0))
            Meet(met, tag, r, o);
}

#endif

inline void Physics::Impl::SweepFromMoved() {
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
