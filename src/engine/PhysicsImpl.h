#pragma once
// What Physics keeps from one call to the next, shared by the two halves of
// its work: the overlap step (PhysicsStep.cpp) and the queries
// (PhysicsQueries.cpp). Private to the physics files.
//
// Every step takes each live collider's box once, into its entry; the sweep
// finds the pairs whose bounds meet and the exact test decides; the rays use
// the boxes the last step took, through a tree of bounds or, among few boxes,
// four boxes' bounds at a time. Each member function is defined, inline, in
// the file of the half that calls it, so that the compiler sees each half as
// one unit and inlines across it as it did when they shared a file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Physics.h"
#include "engine/PhysicsBoxes.h"

namespace clearlot {

namespace physics_detail {

struct Pair {
    std::uint64_t lo, hi;            // tracking ids, lo < hi; these alone order and identify a pair
    std::uint32_t loEntry, hiEntry;  // where they were in the entry list when the pair was found
    bool operator<(const Pair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool operator==(const Pair& o) const { return lo == o.lo && hi == o.hi; }
};

}  // namespace physics_detail

struct Physics::Impl {
    using Axes = physics_detail::Axes;
    using PackedBox = physics_detail::PackedBox;
    using Pair = physics_detail::Pair;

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
        return {lanes.minX.data(),   lanes.maxX.data(),   lanes.loY.data(), lanes.loZ.data(),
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
    std::vector<Pair> pairs;          // overlapping at the last step, sorted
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

    // An entry leaves `entries`.
    void Forget(const Entry& e) {
        if (e.kindBit) --kindCount[KindOf(e.kindBit)];
    }

    // --- The overlap step (PhysicsStep.cpp) ---

    // Room for `more` pairs after the n already met.
    [[gnu::always_inline]] void MakeRoom(Met& met, std::size_t more) {
        if (candidates.size() - met.n < more) GrowCandidates(met, more);
    }
    [[gnu::noinline]] void GrowCandidates(Met& met, std::size_t more) {
        candidates.resize(std::max(2 * candidates.size(), met.n + more + 64));
        met.out = candidates.data();
    }
    // Refreshes every entry's world box; true when anything moved. With
    // `sameStructure` no collider can have died, been shown, hidden, enabled or
    // disabled since the last step, so what was asked then stands. With
    // `shapesSame` no collider's trigger flag, centre or size was assigned
    // since then, so an entry that was live then still holds them.
    bool Refresh(bool sameStructure, bool shapesSame);
    // A live entry whose box stands. Its trigger flag stands too, so its kind
    // changes only when it moved at the last step; most entries stand step
    // after step and are not written.
    [[gnu::always_inline]] void Stands(Entry& e);
    // The live entries of each kind are counted as they change kind, so that
    // neither an entry that stands nor the sweep's fill counts them again.
    [[gnu::always_inline]] void SetKind(Entry& e, unsigned kindBit);
    [[gnu::always_inline]] void RefreshEntry(Entry& e, bool sameStructure, bool shapesSame);
    // The packed box and the sweep item's bounds of a box: the world bounds
    // reach, on each world axis, the sum of the half extents' shadows on it.
    [[gnu::always_inline]] static void TakeBox(Entry& e, Vec3 center, const Axes& axes, Vec3 half);
    void SortSweep();
    // Items a and b of the sweep, a the earlier, whose bounds meet: noted by
    // their tags, to be given the exact test once the scans are done. A scan
    // that calls the test itself keeps its own state across every call,
    // and the test's early way out is a guess that goes wrong; one after the
    // other, the tests have nothing to wait for but their own arithmetic.
    [[gnu::always_inline]] static void Meet(Met& met, const std::uint32_t* tag, std::size_t a, std::size_t b);
    // The exact test of every pair met, and the pair noted if they overlap.
    void TestCandidates();
    // Overlapping pairs with at least one moved member and at least one
    // trigger. Both ways below meet every pair whose x ranges meet once, a
    // pair of moved items from the one further left (the first in the sweep
    // of two that start together), and test the same pairs.
    void Sweep();
    // Each live item is tested against those after it in the sweep that
    // start before it ends. An item with no kind to meet among the live ones
    // (an idle solid while no trigger moves) is passed over.
    void SweepForward();
    static constexpr std::size_t kRoomAtOnce = 128;
    template <bool kRoomMade>
    void SweepForward(Met met);
    // The items after r that start before it ends whose bounds meet r's and
    // whose kind r can meet, noted in sweep order.
    [[gnu::always_inline]] void ScanForward(Met& met, const LaneView& view, std::size_t r, unsigned meets);
    // A moved item is tested against every item after it that starts
    // before it ends, and against the idle ones before it that still reach
    // it; the moved ones before it met it on their own way forward.
    void SweepFromMoved();

    // --- The queries (PhysicsQueries.cpp) ---

    // Whether every live collider's box is the one the last step took.
    bool Fresh(const Engine& engine) const;
    void BuildRayTree();
    void FillRayLanes();
    void RefitRayTree();
    // Splits at the median of the items' middles along the axis they spread
    // most on, so that the depth stays near log2 of the count.
    void BuildRayNode(std::size_t node, std::uint32_t first, std::uint32_t count);
    // The exact test of an entry whose bounds the ray may enter: kept when it
    // is the nearest hit so far, of equal distances the one made first (the
    // lowest entry), with the reach cut down to it.
    [[gnu::always_inline]] void TakeIfNearer(std::uint32_t entry, Vec3 origin, Vec3 dir, float maxDistance, bool& found,
                                             std::uint32_t& bestEntry, float& bestDistance, float& reach) const;
    // The nearest entry the ray enters within maxDistance; of equal distances
    // the one made first (the lowest entry), as the scan finds it.
    bool RayTreeHit(Vec3 origin, Vec3 dir, float maxDistance, bool includeTriggers, std::uint32_t& bestEntry,
                    float& bestDistance) const;
#if defined(__SSE2__)
    // RayTreeHit by the lanes: every box's bounds as RayMayEnterWidened
    // tests them, four boxes at a time, then the boxes whose bounds the ray
    // may enter, nearest first, by the exact test, as far as one of them
    // can still be the nearest hit. The same boxes pass and the same one wins.
    bool RayLanesHit(Vec3 origin, Vec3 dir, float maxDistance, bool includeTriggers, std::uint32_t& bestEntry,
                     float& bestDistance) const;
#endif
};

}  // namespace clearlot
