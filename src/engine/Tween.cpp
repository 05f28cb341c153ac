#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"

namespace clearlot {

// What differs between kinds of tween: how the start value is captured and
// how a progress value is written to the target.
struct TweenKind {
    virtual ~TweenKind() = default;
    // Captures the start value. Returns the distance (units or degrees) that a
    // speed-based tween divides by its speed.
    virtual double Begin(SceneObject& target, TweenState& state) = 0;
    // `eased` is the eased progress; it may leave [0, 1] for back and elastic eases.
    virtual void Apply(SceneObject& target, float eased) = 0;
    // The exact end value.
    virtual void Finish(SceneObject& target) = 0;
    // Shakes have no distance to cover, so they always take their duration as given.
    virtual bool TakesSpeed() const { return true; }
    // Writing the value runs outside code (a value tween's setter), which may
    // kill the tween or destroy its target.
    static constexpr bool kCallsOut = false;
};

struct TweenState {
    Handle<SceneObject> target;
    TweenKind* kind = nullptr;  // lives in the same allocation, see TweenWith
    double durationArg = 0;     // seconds, or units per second when speed-based
    double duration = 0;        // fixed at start
    double delay = 0;
    double delayElapsed = 0;
    double elapsed = 0;
    Ease ease = Ease::OutQuad;
    bool speedBased = false;
    bool realTime = false;
    bool paused = false;
    bool started = false;
    bool active = true;
    bool kindCallsOut = false;  // the kind's kCallsOut
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void(int)> onWaypoint;
    std::function<void()> onComplete;
    // Eased progress at which each waypoint is reached; empty for tweens without waypoints.
    std::vector<float> waypointProgress;
    std::size_t nextWaypoint = 0;
};

namespace {
// A tween and its kind in one allocation: thousands are made per level.
template <class K>
struct TweenWith final : TweenState {
    K kindStorage;
    explicit TweenWith(K k) : kindStorage(std::move(k)) {
        kind = &kindStorage;
        kindCallsOut = K::kCallsOut;
    }
};
}  // namespace

// --- Tween handle ----------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
    if (s_) s_->ease = ease;
    return *this;
}
Tween& Tween::SetDelay(double seconds) {
    if (s_ && !s_->started) s_->delay = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    return *this;
}
Tween& Tween::SetSpeedBased(bool on) {
    if (s_ && !s_->started) s_->speedBased = on;
    return *this;
}
Tween& Tween::SetRealTime(bool on) {
    if (s_) s_->realTime = on;
    return *this;
}
Tween& Tween::OnStart(std::function<void()> f) {
    if (s_) s_->onStart = std::move(f);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> f) {
    if (s_) s_->onUpdate = std::move(f);
    return *this;
}
Tween& Tween::OnWaypoint(std::function<void(int)> f) {
    if (s_) s_->onWaypoint = std::move(f);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> f) {
    if (s_) s_->onComplete = std::move(f);
    return *this;
}

void Tween::Pause() {
    if (s_) s_->paused = true;
}
void Tween::Play() {
    if (s_) s_->paused = false;
}
void Tween::Kill() {
    if (s_) s_->active = false;
}

bool Tween::IsActive() const { return s_ && s_->active && s_->target; }
bool Tween::IsPlaying() const { return IsActive() && !s_->paused; }
double Tween::Duration() const {
    if (!s_) return 0;
    if (s_->started) return s_->duration;
    return s_->speedBased ? 0 : s_->durationArg;
}
double Tween::Elapsed() const {
    if (!s_ || !s_->started) return 0;
    return std::min(s_->elapsed, s_->duration);
}

// --- the service -------------------------------------------------------------------

TweenService::TweenService(Engine& engine) : engine_(engine) {}
TweenService::~TweenService() = default;

Tween TweenService::Add(std::shared_ptr<TweenState> state) {
    tweens_.push_back(state);
    return Tween(std::move(state));
}

std::size_t TweenService::ActiveCount() const {
    std::size_t n = 0;
    for (const auto& s : tweens_)
        if (s->active && s->target) ++n;
    return n;
}

int TweenService::KillTweensOf(const SceneObject& target) {
    int n = 0;
    for (auto& s : tweens_)
        if (s->active && s->target.get() == &target) {
            s->active = false;
            ++n;
        }
    return n;
}

namespace {

// The target after a callback: a callback may have destroyed it (outside a
// frame destruction is immediate) or killed the tween.
SceneObject* StillRunning(TweenState& s) {
    if (!s.active) return nullptr;
    SceneObject* obj = s.target.get();
    if (!obj) s.active = false;
    return obj;
}

// A callback that may run again (OnUpdate, OnWaypoint) is called through a
// copy, so that it may replace itself safely.
template <class F, class... Args>
void CallCopy(const F& f, Args... args) {
    F copy = f;
    copy(args...);
}

// One that runs once (OnStart, OnComplete) is moved out and called.
void CallOnce(std::function<void()>& f) {
    if (!f) return;
    std::function<void()> taken = std::move(f);
    f = nullptr;
    taken();
}

// Fires every waypoint reached up to `progress`, in order; false if a callback ended the tween.
bool FireWaypoints(TweenState& s, float progress) {
    while (s.nextWaypoint < s.waypointProgress.size() && s.waypointProgress[s.nextWaypoint] <= progress + 1e-6f) {
        int index = static_cast<int>(s.nextWaypoint++);
        if (s.onWaypoint) CallCopy(s.onWaypoint, index);
        if (!StillRunning(s)) return false;
    }
    return true;
}

bool WaypointsPending(const TweenState& s) { return s.nextWaypoint < s.waypointProgress.size(); }

void Begin(TweenState& s, SceneObject& obj) {
    s.started = true;
    double distance = s.kind->Begin(obj, s);
    if (s.speedBased && s.kind->TakesSpeed()) {
        if (s.durationArg > 0 && std::isfinite(s.durationArg)) {
            s.duration = distance / s.durationArg;
        } else {
            obj.engine().log().Error("tween on '" + obj.Path() + "': speed " + std::to_string(s.durationArg) +
                                     " is not positive; finishing at once");
            s.duration = 0;
        }
    } else {
        s.duration = s.durationArg;
    }
}

// `targetAlive`: the target is known to be alive, so its handle need not be asked.
void Advance(TweenState& s, double dt, bool targetAlive) {
    SceneObject* obj = targetAlive ? s.target.Raw() : s.target.get();
    if (!obj) {
        s.active = false;
        return;
    }
    if (s.paused) return;
    if (!s.started) {
        s.delayElapsed += dt;
        if (s.delayElapsed + Engine::kTimeEpsilon < s.delay) return;
        dt = std::max(0.0, s.delayElapsed - s.delay);
        Begin(s, *obj);
        CallOnce(s.onStart);
        if (!StillRunning(s)) return;
        // The start point is reached the moment the tween starts.
        if (WaypointsPending(s) && !FireWaypoints(s, 0.0f)) return;
        if (!(obj = StillRunning(s))) return;
    }
    s.elapsed += dt;
    if (s.elapsed + Engine::kTimeEpsilon >= s.duration) {
        s.elapsed = s.duration;
        s.kind->Finish(*obj);
        if (s.onUpdate) CallCopy(s.onUpdate);
        if ((s.onUpdate || s.kindCallsOut) && !StillRunning(s)) return;
        if (WaypointsPending(s) && !FireWaypoints(s, 2.0f)) return;
        s.active = false;
        CallOnce(s.onComplete);
        return;
    }
    float eased = EvaluateEase(s.ease, static_cast<float>(s.elapsed / s.duration));
    s.kind->Apply(*obj, eased);
    if (s.onUpdate) CallCopy(s.onUpdate);
    if ((s.onUpdate || s.kindCallsOut) && !StillRunning(s)) return;
    if (WaypointsPending(s)) FireWaypoints(s, eased);
}

}  // namespace

void TweenService::Update(double gameDelta, double realDelta) {
    // No object is freed without a bump of the structure version. While it
    // stands where the last pass left it, every target was alive then or was
    // handed to its tween since, and is alive still.
    const std::uint64_t version = engine_.structureVersion();
    const bool targetsAlive = version == targetsCheckedAt_;
    // Tweens made during this pass (from callbacks) are beyond `count` and wait for the next one.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The list only drops tweens after the pass, so this one outlives its callbacks
        // even if they add tweens and the list moves.
        TweenState* s = tweens_[i].get();
        if (s->active) Advance(*s, s->realTime ? realDelta : gameDelta, targetsAlive);
    }
    // Every tween that went on through this pass found its target; when nothing
    // changed meanwhile, the ones still active have theirs.
    const bool unchanged = engine_.structureVersion() == version;
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                                 [unchanged](const std::shared_ptr<TweenState>& s) {
                                     return !s->active || (!unchanged && !s->target);
                                 }),
                  tweens_.end());
    // A callback that destroyed something at once (outside a frame) leaves the
    // next pass to ask every handle again.
    targetsCheckedAt_ = unchanged ? version : 0;
}

// --- kinds ---------------------------------------------------------------------------

namespace {

void Complain(SceneObject& target, const char* factory, const std::string& what) {
    target.engine().log().Error(std::string("tween::") + factory + " on '" + target.Path() + "': " + what);
}

double CheckedDuration(SceneObject& target, const char* factory, double duration) {
    if (!std::isfinite(duration) || duration < 0) {
        Complain(target, factory,
                 "duration " + std::to_string(duration) + " is not a finite non-negative number; using 0");
        return 0;
    }
    return duration;
}

template <class K>
Tween Start(SceneObject& target, const char* factory, double duration, K kind) {
    auto s = std::make_shared<TweenWith<K>>(std::move(kind));
    s->target = Handle<SceneObject>(&target);
    s->durationArg = CheckedDuration(target, factory, duration);
    return target.engine().tweens().Add(std::move(s));
}

enum class VecProp { Position, LocalPosition, LocalScale };

Vec3 Read(const SceneObject& o, VecProp p) {
    switch (p) {
        case VecProp::Position: return o.position();
        case VecProp::LocalPosition: return o.localPosition();
        case VecProp::LocalScale: return o.localScale();
    }
    return {};
}

void Write(SceneObject& o, VecProp p, Vec3 v) {
    switch (p) {
        case VecProp::Position: o.SetPosition(v); break;
        case VecProp::LocalPosition: o.SetLocalPosition(v); break;
        case VecProp::LocalScale: o.SetLocalScale(v); break;
    }
}

// A vector property, whole or one axis. A single-axis tween writes only its
// axis, so it can run beside another tween on the other axes.
struct VectorKind : TweenKind {
    VecProp prop;
    int axis;  // -1: all three
    Vec3 end;
    Vec3 start;
    VectorKind(VecProp p, int a, Vec3 e) : prop(p), axis(a), end(e) {}

    double Begin(SceneObject& o, TweenState&) override {
        start = Read(o, prop);
        if (axis >= 0) return std::fabs(end[axis] - start[axis]);
        return Distance(start, end);
    }
    void Write(SceneObject& o, Vec3 v) {
        if (axis >= 0) {
            Vec3 now = Read(o, prop);
            now[axis] = v[axis];
            v = now;
        }
        clearlot::Write(o, prop, v);
    }
    void Apply(SceneObject& o, float t) override { Write(o, Lerp(start, end, t)); }
    void Finish(SceneObject& o) override { Write(o, end); }
};

Tween VectorTween(SceneObject& target, const char* factory, VecProp prop, int axis, Vec3 end, double duration) {
    return Start(target, factory, duration, VectorKind(prop, axis, end));
}

Vec3 OnAxis(int axis, float value) {
    Vec3 v;
    v[axis] = value;
    return v;
}

struct RotationKind : TweenKind {
    bool local = false;
    Quat end;
    bool lookAt = false;
    Vec3 lookPoint, lookUp;
    Quat start;
    SlerpPath path;

    double Begin(SceneObject& o, TweenState&) override {
        start = local ? o.localRotation() : o.rotation();
        if (lookAt) end = Quat::LookRotation(lookPoint - o.position(), lookUp);
        path = SlerpPath(start, end);
        return AngleBetween(start, end);
    }
    void Write(SceneObject& o, Quat q) {
        if (local) o.SetLocalRotation(q);
        else o.SetRotation(q);
    }
    void Apply(SceneObject& o, float t) override { Write(o, path.At(t)); }
    void Finish(SceneObject& o) override { Write(o, end); }
};

Tween RotationTween(SceneObject& target, const char* factory, bool local, Quat end, double duration) {
    RotationKind k;
    k.local = local;
    k.end = end.normalized();
    return Start(target, factory, duration, std::move(k));
}

enum class ShakeProp { Rotation, Scale, Position };

// Shakes are a chain of offsets, one per shake, joined by straight lines and
// ending on zero. Each shake points roughly opposite the previous one; the
// randomness turns it away from that by up to the given angle.
struct ShakeKind : TweenKind {
    ShakeProp prop;
    Vec3 strength;
    int vibrato;
    float randomness;
    bool fadeOut;
    std::vector<Vec3> offsets;  // offsets[0] and offsets.back() are zero
    Vec3 startVec;
    Quat startRot;

    bool TakesSpeed() const override { return false; }

    double Begin(SceneObject& o, TweenState& s) override {
        if (prop == ShakeProp::Rotation) startRot = o.localRotation();
        else startVec = prop == ShakeProp::Scale ? o.localScale() : o.localPosition();
        Rng rng = o.engine().random().Stream("tween.shake");
        BuildOffsets(rng, s.durationArg);
        return 0;
    }

    static Vec3 RandomUnit(Rng& rng) {
        float z = rng.Range(-1.0f, 1.0f);
        float phi = rng.Range(0.0f, 6.2831853f);
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        return {r * std::cos(phi), r * std::sin(phi), z};
    }

    void BuildOffsets(Rng& rng, double duration) {
        int shakes = std::max(2, static_cast<int>(std::lround(duration * vibrato)));
        // Only axes with a strength take part, so a one-axis shake swings along that axis.
        Vec3 mask{strength.x != 0 ? 1.f : 0.f, strength.y != 0 ? 1.f : 0.f, strength.z != 0 ? 1.f : 0.f};
        int dims = static_cast<int>(mask.x + mask.y + mask.z);
        offsets.assign(static_cast<std::size_t>(shakes) + 1, Vec3{});
        if (dims == 0) return;
        auto project = [&](Vec3 v) { return Scale(v, mask); };
        // Rotating about the one idle axis keeps a two-axis shake in its plane.
        Vec3 planeAxis;
        for (int a = 0; a < 3; ++a)
            if (mask[a] == 0) planeAxis[a] = 1;

        Vec3 dir;
        for (int tries = 0; tries < 8 && dir.sqrLength() < 1e-6f; ++tries) dir = project(RandomUnit(rng)).normalized();
        if (dir.sqrLength() < 1e-6f) dir = mask.normalized();
        for (int k = 1; k < shakes; ++k) {
            if (k > 1) {
                Vec3 back = -dir;
                float angle = rng.Range(-randomness, randomness);
                Vec3 axis;
                if (dims == 2) {
                    axis = planeAxis;
                } else {
                    axis = Cross(back, RandomUnit(rng)).normalized();
                    if (axis.sqrLength() < 1e-6f) axis = Cross(back, Vec3{back.z, back.x, back.y}).normalized();
                }
                Vec3 turned = project(Quat::AngleAxis(angle, axis) * back).normalized();
                dir = turned.sqrLength() > 1e-6f ? turned : back;
            }
            float amplitude = fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(shakes) : 1.0f;
            offsets[static_cast<std::size_t>(k)] = Scale(dir, strength) * amplitude;
        }
    }

    Vec3 OffsetAt(float progress) const {
        progress = std::clamp(progress, 0.0f, 1.0f);
        float pos = progress * static_cast<float>(offsets.size() - 1);
        std::size_t i = std::min(static_cast<std::size_t>(pos), offsets.size() - 2);
        return Lerp(offsets[i], offsets[i + 1], pos - static_cast<float>(i));
    }

    void WriteOffset(SceneObject& o, Vec3 offset) {
        switch (prop) {
            case ShakeProp::Rotation: o.SetLocalRotation(startRot * Quat::Euler(offset)); break;
            case ShakeProp::Scale: o.SetLocalScale(startVec + offset); break;
            case ShakeProp::Position: o.SetLocalPosition(startVec + offset); break;
        }
    }
    void Apply(SceneObject& o, float t) override { WriteOffset(o, OffsetAt(t)); }
    void Finish(SceneObject& o) override {
        if (prop == ShakeProp::Rotation) o.SetLocalRotation(startRot);
        else WriteOffset(o, Vec3{});
    }
};

Tween ShakeTween(SceneObject& target, const char* factory, ShakeProp prop, double duration, Vec3 strength, int vibrato,
                 float randomness, bool fadeOut) {
    if (vibrato < 1) {
        Complain(target, factory, "vibrato " + std::to_string(vibrato) + " is below 1; using 1");
        vibrato = 1;
    }
    if (!(randomness >= 0 && randomness <= 180)) {
        Complain(target, factory, "randomness " + std::to_string(randomness) + " is outside 0..180; clamping");
        randomness = std::isfinite(randomness) ? std::clamp(randomness, 0.0f, 180.0f) : 90.0f;
    }
    ShakeKind k;
    k.prop = prop;
    k.strength = strength;
    k.vibrato = vibrato;
    k.randomness = randomness;
    k.fadeOut = fadeOut;
    return Start(target, factory, duration, std::move(k));
}

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// A polyline through the start point and every waypoint, timed by its length.
struct PathKind : TweenKind {
    bool local = false;
    std::vector<Vec3> waypoints;
    PathType type = PathType::CatmullRom;
    int resolution = 10;
    std::vector<Vec3> samples;
    std::vector<float> lengthTo;  // arc length from the start to each sample

    double Begin(SceneObject& o, TweenState& s) override {
        std::vector<Vec3> points;
        points.push_back(local ? o.localPosition() : o.position());
        points.insert(points.end(), waypoints.begin(), waypoints.end());
        int perSegment = type == PathType::Linear ? 1 : resolution;
        samples.clear();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            if (type == PathType::Linear) {
                samples.push_back(points[i]);
                continue;
            }
            // End points stand in for the missing outer control points.
            Vec3 p0 = points[i == 0 ? 0 : i - 1];
            Vec3 p3 = points[std::min(i + 2, points.size() - 1)];
            for (int k = 0; k < perSegment; ++k)
                samples.push_back(CatmullRom(p0, points[i], points[i + 1], p3,
                                             static_cast<float>(k) / static_cast<float>(perSegment)));
        }
        samples.push_back(points.back());
        lengthTo.assign(samples.size(), 0.0f);
        for (std::size_t i = 1; i < samples.size(); ++i)
            lengthTo[i] = lengthTo[i - 1] + Distance(samples[i - 1], samples[i]);
        float total = lengthTo.back();
        s.waypointProgress.clear();
        for (std::size_t w = 0; w < points.size(); ++w) {
            float at = lengthTo[w * static_cast<std::size_t>(perSegment)];
            s.waypointProgress.push_back(total > 0 ? at / total : 0.0f);
        }
        return total;
    }
    void Write(SceneObject& o, Vec3 p) {
        if (local) o.SetLocalPosition(p);
        else o.SetPosition(p);
    }
    void Apply(SceneObject& o, float t) override {
        float total = lengthTo.back();
        float d = std::clamp(t, 0.0f, 1.0f) * total;
        auto it = std::upper_bound(lengthTo.begin(), lengthTo.end(), d);
        if (it == lengthTo.end()) {
            Write(o, samples.back());
            return;
        }
        std::size_t i = static_cast<std::size_t>(it - lengthTo.begin());
        if (i == 0) {
            Write(o, samples.front());
            return;
        }
        float seg = lengthTo[i] - lengthTo[i - 1];
        float f = seg > 0 ? (d - lengthTo[i - 1]) / seg : 1.0f;
        Write(o, Lerp(samples[i - 1], samples[i], f));
    }
    void Finish(SceneObject& o) override { Write(o, samples.back()); }
};

Tween PathTween(SceneObject& target, const char* factory, bool local, std::vector<Vec3> waypoints, double duration,
                PathType type, int resolution) {
    if (waypoints.empty()) Complain(target, factory, "no waypoints; the tween stays at its start");
    if (resolution < 1) {
        Complain(target, factory, "resolution " + std::to_string(resolution) + " is below 1; using 1");
        resolution = 1;
    }
    PathKind k;
    k.local = local;
    k.waypoints = std::move(waypoints);
    k.type = type;
    k.resolution = resolution;
    return Start(target, factory, duration, std::move(k));
}

struct ValueKind : TweenKind {
    float from = 0, to = 0;
    std::function<void(float)> setter;
    static constexpr bool kCallsOut = true;
    double Begin(SceneObject&, TweenState&) override { return std::fabs(to - from); }
    void Apply(SceneObject&, float t) override {
        if (setter) setter(from + (to - from) * t);
    }
    void Finish(SceneObject&) override {
        if (setter) setter(to);
    }
};

}  // namespace

// --- factories ------------------------------------------------------------------------

namespace tween {

Tween MoveTo(SceneObject& target, Vec3 position, double duration) {
    return VectorTween(target, "MoveTo", VecProp::Position, -1, position, duration);
}
Tween MoveX(SceneObject& target, float x, double duration) {
    return VectorTween(target, "MoveX", VecProp::Position, 0, OnAxis(0, x), duration);
}
Tween MoveY(SceneObject& target, float y, double duration) {
    return VectorTween(target, "MoveY", VecProp::Position, 1, OnAxis(1, y), duration);
}
Tween MoveZ(SceneObject& target, float z, double duration) {
    return VectorTween(target, "MoveZ", VecProp::Position, 2, OnAxis(2, z), duration);
}
Tween LocalMoveTo(SceneObject& target, Vec3 localPosition, double duration) {
    return VectorTween(target, "LocalMoveTo", VecProp::LocalPosition, -1, localPosition, duration);
}
Tween LocalMoveX(SceneObject& target, float x, double duration) {
    return VectorTween(target, "LocalMoveX", VecProp::LocalPosition, 0, OnAxis(0, x), duration);
}
Tween LocalMoveY(SceneObject& target, float y, double duration) {
    return VectorTween(target, "LocalMoveY", VecProp::LocalPosition, 1, OnAxis(1, y), duration);
}
Tween LocalMoveZ(SceneObject& target, float z, double duration) {
    return VectorTween(target, "LocalMoveZ", VecProp::LocalPosition, 2, OnAxis(2, z), duration);
}

Tween RotateTo(SceneObject& target, Vec3 eulerDegrees, double duration) {
    return RotationTween(target, "RotateTo", false, Quat::Euler(eulerDegrees), duration);
}
Tween LocalRotateTo(SceneObject& target, Vec3 eulerDegrees, double duration) {
    return RotationTween(target, "LocalRotateTo", true, Quat::Euler(eulerDegrees), duration);
}
Tween RotateTo(SceneObject& target, Quat rotation, double duration) {
    return RotationTween(target, "RotateTo", false, rotation, duration);
}
Tween LookAt(SceneObject& target, Vec3 worldPoint, double duration, Vec3 up) {
    RotationKind k;
    k.lookAt = true;
    k.lookPoint = worldPoint;
    k.lookUp = up;
    return Start(target, "LookAt", duration, std::move(k));
}

Tween ScaleTo(SceneObject& target, Vec3 scale, double duration) {
    return VectorTween(target, "ScaleTo", VecProp::LocalScale, -1, scale, duration);
}
Tween ScaleTo(SceneObject& target, float uniformScale, double duration) {
    return VectorTween(target, "ScaleTo", VecProp::LocalScale, -1, Vec3::one() * uniformScale, duration);
}

Tween ShakeRotation(SceneObject& target, double duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeTween(target, "ShakeRotation", ShakeProp::Rotation, duration, strength, vibrato, randomness, fadeOut);
}
Tween ShakeScale(SceneObject& target, double duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeTween(target, "ShakeScale", ShakeProp::Scale, duration, strength, vibrato, randomness, fadeOut);
}
Tween ShakePosition(SceneObject& target, double duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeTween(target, "ShakePosition", ShakeProp::Position, duration, strength, vibrato, randomness, fadeOut);
}

Tween Path(SceneObject& target, std::vector<Vec3> waypoints, double duration, PathType type, int resolution) {
    return PathTween(target, "Path", false, std::move(waypoints), duration, type, resolution);
}
Tween LocalPath(SceneObject& target, std::vector<Vec3> waypoints, double duration, PathType type, int resolution) {
    return PathTween(target, "LocalPath", true, std::move(waypoints), duration, type, resolution);
}

Tween Value(SceneObject& owner, float from, float to, double duration, std::function<void(float)> setter) {
    if (!setter) Complain(owner, "Value", "no setter; the tween only keeps time");
    ValueKind k;
    k.from = from;
    k.to = to;
    k.setter = std::move(setter);
    return Start(owner, "Value", duration, std::move(k));
}

}  // namespace tween
}  // namespace clearlot
