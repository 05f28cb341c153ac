// The engine's physics queries side by side with their anchors, on the same
// boxes and the same rays: a plain loop written for the one job, and, when
// the build found it, Box2D (its dynamic tree, its step, and its contact
// detection alone).
//
// Boxes are 1 x 1 x 2 with a random yaw, standing on the ground at a density
// like a level's (30 boxes on 20 x 20 units; the area grows with the count).
// Rays run level with the boxes' middles from outside the area towards a
// random point inside. Every variant counts its hits (or contacts), so the
// three can be seen to do the same work.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/Physics.h"

#ifdef CLEARLOT_BENCH_BOX2D
#include <box2d/box2d.h>
#endif

namespace clearlot {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Box2 {
    float x, z, yaw;  // yaw in radians about y
    float hx, hz;     // half extents on the ground
};
struct Ray2 {
    float ox, oz, dx, dz;  // origin and unit direction on the ground
};

float Side(int n) { return 20.0f * std::sqrt(static_cast<float>(n) / 30.0f); }

std::vector<Box2> RandomBoxes(int n, float hx, float hz, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const float side = Side(n);
    std::uniform_real_distribution<float> pos(-side / 2, side / 2), yaw(0, static_cast<float>(2 * kPi));
    std::vector<Box2> out;
    for (int i = 0; i < n; ++i) out.push_back({pos(rng), pos(rng), yaw(rng), hx, hz});
    return out;
}

std::vector<Ray2> RandomRays(int n, int count) {
    std::mt19937 rng(7);
    const float side = Side(n);
    std::uniform_real_distribution<float> angle(0, static_cast<float>(2 * kPi)), inside(-side / 2, side / 2);
    std::vector<Ray2> out;
    for (int i = 0; i < count; ++i) {
        float a = angle(rng);
        float ox = side * std::cos(a), oz = side * std::sin(a);
        float tx = inside(rng), tz = inside(rng);
        float len = std::hypot(tx - ox, tz - oz);
        out.push_back({ox, oz, (tx - ox) / len, (tz - oz) / len});
    }
    return out;
}

// --- the engine -------------------------------------------------------------------

class BeginCounter final : public Component {
    CLEARLOT_COMPONENT(BeginCounter)
public:
    static inline std::int64_t begins = 0;
    void OnTriggerEntered(Collider&) override { ++begins; }
};

struct EngineScene {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(1);
    std::vector<SceneObject*> objects;
};

EngineScene BuildEngineScene(const std::vector<Box2>& boxes, bool triggers, EngineScene scene = {}) {
    Engine& e = *scene.engine;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box2& b = boxes[i];
        SceneObject& o = e.CreateObject((triggers ? "Trigger_" : "Box_") + std::to_string(i));
        o.SetPosition({b.x, 0.5f, b.z});
        o.SetRotation(Quat::Euler({0, static_cast<float>(b.yaw * 180 / kPi), 0}));
        auto& c = o.AddComponent<BoxCollider>();
        c.size = {2 * b.hx, 1, 2 * b.hz};
        c.isTrigger = triggers;
        if (!triggers) o.AddComponent<BeginCounter>();
        scene.objects.push_back(&o);
    }
    return scene;
}

void BM_RayFirstHit_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    EngineScene scene = BuildEngineScene(RandomBoxes(n, 0.5f, 1.0f, 3), false);
    scene.engine->Step();  // as in a game: the physics has stepped once before rays are cast
    auto rays = RandomRays(n, 1024);
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray2& r = rays[i++ & 1023];
        RaycastHit hit;
        hits += scene.engine->physics().Raycast({r.ox, 0.5f, r.oz}, {r.dx, 0, r.dz}, hit);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayFirstHit_Engine)->Arg(30)->Arg(300)->Arg(3000);

// One box moves, the physics steps, one ray: what a game pays when the lot
// changes between rays (the engine re-derives its ray bounds after such a step).
void BM_RayAfterOneMove_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto boxes = RandomBoxes(n, 0.5f, 1.0f, 3);
    EngineScene scene = BuildEngineScene(boxes, false);
    scene.engine->Step();
    auto rays = RandomRays(n, 1024);
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray2& r = rays[i & 1023];
        // Back and forth by a hair, so that the box really moves every time.
        const Box2& b = boxes[i % boxes.size()];
        scene.objects[i % boxes.size()]->SetPosition({b.x + ((i / boxes.size()) % 2 ? 0.01f : 0.0f), 0.5f, b.z});
        ++i;
        scene.engine->physics().Step();
        RaycastHit hit;
        hits += scene.engine->physics().Raycast({r.ox, 0.5f, r.oz}, {r.dx, 0, r.dz}, hit);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayAfterOneMove_Engine)->Arg(30)->Arg(300)->Arg(3000);

// --- a plain loop of slab tests over boxes whose axes were worked out once ---------

struct PlainBox {
    float cx, cz, ux, uz, hx, hz;  // centre, the box's x axis on the ground, half extents
};

std::vector<PlainBox> Plain(const std::vector<Box2>& boxes) {
    std::vector<PlainBox> out;
    for (const Box2& b : boxes) out.push_back({b.x, b.z, std::cos(b.yaw), -std::sin(b.yaw), b.hx, b.hz});
    return out;
}

bool PlainRay(const PlainBox& b, const Ray2& r, float& t) {
    // The box's axes: u = (ux, uz) and v = (-uz, ux).
    float rx = r.ox - b.cx, rz = r.oz - b.cz;
    float o[2] = {rx * b.ux + rz * b.uz, -rx * b.uz + rz * b.ux};
    float d[2] = {r.dx * b.ux + r.dz * b.uz, -r.dx * b.uz + r.dz * b.ux};
    float h[2] = {b.hx, b.hz};
    float enter = -1e30f, exit = 1e30f;
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (std::fabs(o[k]) > h[k]) return false;
            continue;
        }
        float inv = 1 / d[k];
        float t1 = (-h[k] - o[k]) * inv, t2 = (h[k] - o[k]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
        if (enter > exit) return false;
    }
    if (enter < 0) return false;
    t = enter;
    return true;
}

void BM_RayFirstHit_PlainLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto boxes = Plain(RandomBoxes(n, 0.5f, 1.0f, 3));
    auto rays = RandomRays(n, 1024);
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray2& r = rays[i++ & 1023];
        int best = -1;
        float bestT = 1e30f;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            float t;
            if (PlainRay(boxes[k], r, t) && t < bestT) {
                bestT = t;
                best = static_cast<int>(k);
            }
        }
        hits += best >= 0;
        benchmark::DoNotOptimize(best);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayFirstHit_PlainLoop)->Arg(30)->Arg(300)->Arg(3000);

// --- overlap begins: M moving boxes among M triggers, one step ---------------------

// The movers drive round circles through the field of triggers; each step moves
// every mover and then asks for the overlaps that began.
struct Orbit {
    float cx, cz, radius, phase, speed;
};
std::vector<Orbit> Orbits(int m) {
    std::mt19937 rng(11);
    const float side = Side(m);
    std::uniform_real_distribution<float> pos(-side / 2, side / 2), r(2, 6), ph(0, static_cast<float>(2 * kPi));
    std::vector<Orbit> out;
    for (int i = 0; i < m; ++i) out.push_back({pos(rng), pos(rng), r(rng), ph(rng), i % 2 ? 1.0f : -1.0f});
    return out;
}
Box2 MoverAt(const Orbit& o, int step) {
    float a = o.phase + o.speed * static_cast<float>(step) / 120.0f;
    return {o.cx + o.radius * std::cos(a), o.cz + o.radius * std::sin(a), -a, 0.5f, 1.0f};
}

// Every mover's pose for a cycle of steps, worked out before timing, so that
// each variant's step is placing the movers and finding the begins, not trigonometry.
constexpr int kCycle = 480;
struct Pose {
    Box2 box;
    Vec3 position;
    Quat rotation;
};
std::vector<std::vector<Pose>> Poses(const std::vector<Orbit>& orbits) {
    std::vector<std::vector<Pose>> out(kCycle);
    for (int step = 0; step < kCycle; ++step)
        for (const Orbit& o : orbits) {
            Box2 b = MoverAt(o, step);
            out[static_cast<std::size_t>(step)].push_back(
                {b, {b.x, 0.5f, b.z}, Quat::Euler({0, static_cast<float>(b.yaw * 180 / kPi), 0})});
        }
    return out;
}

// The timed loops are placed on a 64-byte boundary, so that their speed does
// not move with the size of whatever code the linker happened to put before
// them: shifted by 16 bytes, the plain loop was measured 15 % slower.
#define CLEARLOT_BENCH_PLACED [[gnu::aligned(64)]]

CLEARLOT_BENCH_PLACED void BM_OverlapStep_Engine(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    auto orbits = Orbits(m);
    EngineScene scene = BuildEngineScene(RandomBoxes(m, 0.3f, 0.3f, 5), true);
    std::vector<Box2> start;
    for (const Orbit& o : orbits) start.push_back(MoverAt(o, 0));
    scene = BuildEngineScene(start, false, std::move(scene));
    std::vector<SceneObject*> movers(scene.objects.begin() + m, scene.objects.end());
    auto poses = Poses(orbits);
    scene.engine->Step();
    BeginCounter::begins = 0;
    int step = 0;
    for (auto _ : state) {
        const std::vector<Pose>& now = poses[static_cast<std::size_t>(++step % kCycle)];
        for (int i = 0; i < m; ++i) {
            const Pose& pose = now[static_cast<std::size_t>(i)];
            movers[static_cast<std::size_t>(i)]->SetPositionAndRotation(pose.position, pose.rotation);
        }
        scene.engine->physics().Step();
    }
    state.counters["begins_per_step"] =
        static_cast<double>(BeginCounter::begins) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapStep_Engine)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

// The anchor does the step's work from the step's inputs, written plainly:
// each mover's pose (the position and rotation the engine is handed) turned
// into a 3-D box (its three axes rotated by the quaternion, its extents on
// the world axes), then all pairs, world bounds first, then the exact test
// of two oriented boxes (the 15 separating axes); a table of last step's
// overlaps tells the begins. The triggers stand still, so their boxes are
// worked out once, as the engine's idle boxes are.
struct PlainBox3 {
    Vec3 c;      // centre
    Vec3 u[3];   // axes
    Vec3 h;      // half extents along them
    Vec3 reach;  // half extents of the world bounds
};

PlainBox3 PlainBoxAt(Vec3 position, const Quat& rotation, Vec3 half) {
    Quat q = rotation.normalized();
    PlainBox3 b{position, {q * Vec3{1, 0, 0}, q * Vec3{0, 1, 0}, q * Vec3{0, 0, 1}}, half, {}};
    for (int k = 0; k < 3; ++k)
        b.reach[k] = std::fabs(b.u[0][k]) * half.x + std::fabs(b.u[1][k]) * half.y + std::fabs(b.u[2][k]) * half.z;
    return b;
}

bool PlainOverlap3(const PlainBox3& a, const PlainBox3& b) {
    float R[3][3], AbsR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Dot(a.u[i], b.u[j]);
            AbsR[i][j] = std::fabs(R[i][j]) + 1e-6f;
        }
    Vec3 d = b.c - a.c;
    float t[3] = {Dot(d, a.u[0]), Dot(d, a.u[1]), Dot(d, a.u[2])};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > a.h[i] + b.h[0] * AbsR[i][0] + b.h[1] * AbsR[i][1] + b.h[2] * AbsR[i][2]) return false;
    for (int j = 0; j < 3; ++j)
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) >
            a.h[0] * AbsR[0][j] + a.h[1] * AbsR[1][j] + a.h[2] * AbsR[2][j] + b.h[j])
            return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = a.h[i1] * AbsR[i2][j] + a.h[i2] * AbsR[i1][j];
            float rb = b.h[j1] * AbsR[i][j2] + b.h[j2] * AbsR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    return true;
}

CLEARLOT_BENCH_PLACED void BM_OverlapStep_PlainLoop(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    auto orbits = Orbits(m);
    std::vector<PlainBox3> triggers;
    for (const Box2& t : RandomBoxes(m, 0.3f, 0.3f, 5))
        triggers.push_back(PlainBoxAt({t.x, 0.5f, t.z}, Quat::Euler({0, static_cast<float>(t.yaw * 180 / kPi), 0}),
                                      {t.hx, 0.5f, t.hz}));
    std::vector<std::uint8_t> was(static_cast<std::size_t>(m) * m, 0);
    std::vector<PlainBox3> movers(static_cast<std::size_t>(m));
    auto poses = Poses(orbits);
    int step = 0;
    std::int64_t begins = 0;
    for (auto _ : state) {
        const std::vector<Pose>& now = poses[static_cast<std::size_t>(++step % kCycle)];
        for (int i = 0; i < m; ++i) {
            const Pose& p = now[static_cast<std::size_t>(i)];
            movers[static_cast<std::size_t>(i)] = PlainBoxAt(p.position, p.rotation, {p.box.hx, 0.5f, p.box.hz});
        }
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j) {
                const PlainBox3& a = movers[static_cast<std::size_t>(i)];
                const PlainBox3& b = triggers[static_cast<std::size_t>(j)];
                bool bounds = std::fabs(a.c.x - b.c.x) <= a.reach.x + b.reach.x &&
                              std::fabs(a.c.y - b.c.y) <= a.reach.y + b.reach.y &&
                              std::fabs(a.c.z - b.c.z) <= a.reach.z + b.reach.z;
                bool now = bounds && PlainOverlap3(a, b);
                std::uint8_t& w = was[static_cast<std::size_t>(i) * m + j];
                begins += now && !w;
                w = now;
            }
    }
    state.counters["begins_per_step"] = static_cast<double>(begins) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapStep_PlainLoop)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

#ifdef CLEARLOT_BENCH_BOX2D

// --- Box2D: its dynamic tree for rays, its step for sensor contacts ----------------

std::unique_ptr<b2World> Box2DWorld(const std::vector<Box2>& boxes, std::vector<b2Body*>* bodies = nullptr,
                                    std::unique_ptr<b2World> world = nullptr, bool sensors = false,
                                    b2BodyType type = b2_staticBody) {
    if (!world) world = std::make_unique<b2World>(b2Vec2(0, 0));
    for (const Box2& b : boxes) {
        b2BodyDef def;
        def.type = type;
        // The engine's z is Box2D's y; a yaw about y turns the other way in that plane.
        def.position.Set(b.x, b.z);
        def.angle = -b.yaw;
        // Moved by hand every step: a body asleep would have its contacts left alone.
        def.allowSleep = false;
        b2Body* body = world->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(b.hx, b.hz);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.isSensor = sensors;
        fixture.density = 1;
        // Movers meet triggers only, as the engine's contacts do.
        fixture.filter.categoryBits = sensors ? 0x1 : 0x2;
        fixture.filter.maskBits = sensors ? 0x2 : 0x1;
        body->CreateFixture(&fixture);
        if (bodies) bodies->push_back(body);
    }
    return world;
}

class ClosestHit final : public b2RayCastCallback {
public:
    b2Fixture* fixture = nullptr;
    float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fraction) override {
        fixture = f;
        return fraction;  // clip the ray here: only something nearer can follow
    }
};

void BM_RayFirstHit_Box2D(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto world = Box2DWorld(RandomBoxes(n, 0.5f, 1.0f, 3));
    world->Step(1.0f / 120, 1, 1);
    auto rays = RandomRays(n, 1024);
    const float reach = 4 * Side(n);
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray2& r = rays[i++ & 1023];
        ClosestHit cb;
        world->RayCast(&cb, b2Vec2(r.ox, r.oz), b2Vec2(r.ox + r.dx * reach, r.oz + r.dz * reach));
        hits += cb.fixture != nullptr;
        benchmark::DoNotOptimize(cb.fixture);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayFirstHit_Box2D)->Arg(30)->Arg(300)->Arg(3000);

void BM_RayAfterOneMove_Box2D(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto boxes = RandomBoxes(n, 0.5f, 1.0f, 3);
    std::vector<b2Body*> bodies;
    // Static, as the engine's boxes: moving one by hand re-places it in the tree at once.
    auto world = Box2DWorld(boxes, &bodies);
    world->Step(1.0f / 120, 1, 1);
    auto rays = RandomRays(n, 1024);
    const float reach = 4 * Side(n);
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray2& r = rays[i & 1023];
        const Box2& b = boxes[i % boxes.size()];
        bodies[i % boxes.size()]->SetTransform(b2Vec2(b.x + ((i / boxes.size()) % 2 ? 0.01f : 0.0f), b.z), -b.yaw);
        ++i;
        world->Step(1.0f / 120, 1, 1);
        ClosestHit cb;
        world->RayCast(&cb, b2Vec2(r.ox, r.oz), b2Vec2(r.ox + r.dx * reach, r.oz + r.dz * reach));
        hits += cb.fixture != nullptr;
        benchmark::DoNotOptimize(cb.fixture);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayAfterOneMove_Box2D)->Arg(30)->Arg(300)->Arg(3000);

class CountBegins final : public b2ContactListener {
public:
    std::int64_t begins = 0;
    void BeginContact(b2Contact*) override { ++begins; }
};

CLEARLOT_BENCH_PLACED void BM_OverlapStep_Box2D(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    auto orbits = Orbits(m);
    auto world = Box2DWorld(RandomBoxes(m, 0.3f, 0.3f, 5), nullptr, nullptr, true);
    std::vector<Box2> start;
    for (const Orbit& o : orbits) start.push_back(MoverAt(o, 0));
    std::vector<b2Body*> movers;
    world = Box2DWorld(start, &movers, std::move(world), false, b2_dynamicBody);
    CountBegins listener;
    world->SetContactListener(&listener);
    world->Step(1.0f / 120, 1, 1);
    listener.begins = 0;
    auto poses = Poses(orbits);
    int step = 0;
    for (auto _ : state) {
        const std::vector<Pose>& now = poses[static_cast<std::size_t>(++step % kCycle)];
        for (int i = 0; i < m; ++i) {
            const Box2& b = now[static_cast<std::size_t>(i)].box;
            movers[static_cast<std::size_t>(i)]->SetTransform(b2Vec2(b.x, b.z), -b.yaw);
        }
        world->Step(1.0f / 120, 1, 1);
    }
    state.counters["begins_per_step"] = static_cast<double>(listener.begins) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapStep_Box2D)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

// Box2D's contact detection alone, the part of its step that does the
// engine's job: moving a body re-places its proxies in the broad phase, new
// pairs are found from the moved proxies, and each pair's narrow phase
// (sensors: an overlap test) reports the begins. Integration and the solver,
// which the full step above adds, are left out.
CLEARLOT_BENCH_PLACED void BM_OverlapStep_Box2DContacts(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    auto orbits = Orbits(m);
    auto world = Box2DWorld(RandomBoxes(m, 0.3f, 0.3f, 5), nullptr, nullptr, true);
    std::vector<Box2> start;
    for (const Orbit& o : orbits) start.push_back(MoverAt(o, 0));
    std::vector<b2Body*> movers;
    world = Box2DWorld(start, &movers, std::move(world), false, b2_dynamicBody);
    CountBegins listener;
    world->SetContactListener(&listener);
    world->Step(1.0f / 120, 1, 1);
    listener.begins = 0;
    // The world hands out its contact manager read-only; its two calls are
    // the ones its own step makes.
    auto& contacts = const_cast<b2ContactManager&>(world->GetContactManager());
    auto poses = Poses(orbits);
    int step = 0;
    for (auto _ : state) {
        const std::vector<Pose>& now = poses[static_cast<std::size_t>(++step % kCycle)];
        for (int i = 0; i < m; ++i) {
            const Box2& b = now[static_cast<std::size_t>(i)].box;
            movers[static_cast<std::size_t>(i)]->SetTransform(b2Vec2(b.x, b.z), -b.yaw);
        }
        contacts.FindNewContacts();
        contacts.Collide();
    }
    state.counters["begins_per_step"] = static_cast<double>(listener.begins) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapStep_Box2DContacts)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace
}  // namespace clearlot
