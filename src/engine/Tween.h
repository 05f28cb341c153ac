#pragma once
// The value-animation service.
//
//   tween::MoveTo(car, target, 12).SetSpeedBased().OnComplete([&] { Park(); });
//
// A tween belongs to its target object: it ends without completing when the
// target is destroyed, and keeps running while the target is hidden. It
// captures its start value when it starts (after its delay), so a tween made
// in a completion callback starts where the previous one ended. A
// speed-based tween takes its duration from the distance at its start. The
// default ease is OutQuad. Start, waypoint and completion callbacks run
// during the tween update. Killing a tween never runs its completion.
//
// Update order: tweens advance in the order they were made; a tween made
// before the tween pass of a frame takes its first step in that pass, one
// made during the pass (from a callback) takes it in the next frame's pass.
// A game-time tween (and its delay) advances by the frame's game time, so it
// stands still at time scale 0; SetRealTime switches it to real time.
//
// Within one step: on the step where the delay runs out the start value is
// captured, OnStart runs, then waypoint 0; the rest of that frame's time
// counts towards the duration. Each step then writes the value, runs OnUpdate
// and any waypoints just passed. The step that reaches the duration writes
// the exact end value, runs OnUpdate, the waypoints not yet reported and then
// OnComplete; the tween already reads as inactive inside OnComplete.
//
// Choices worth knowing:
// - Single-axis moves write only their axis, so MoveX and MoveY can run side by side.
// - Rotations slerp from the rotation at start, the shortest way, whatever
//   euler angles were given; speed-based ones divide the angle in degrees.
// - Shakes take `duration × vibrato` shakes (at least two), straight lines
//   between offsets; each shake points against the previous one, turned by a
//   random angle up to `randomness`, only along axes with a strength. The
//   ease runs over the whole shake. Shakes ignore SetSpeedBased. Rotation
//   shakes turn the local rotation by euler offsets, the other two offset the
//   local value.
// - Paths use uniform Catmull-Rom with the end points repeated as outer
//   control points; timing follows the length of the sampled polyline, so
//   equal times cover equal lengths. An ease that overshoots holds at the ends.
// - Bad arguments (negative duration, non-positive speed, no waypoints,
//   resolution or vibrato below 1, randomness outside 0…180) write one error
//   line to the engine's log naming the factory and the object, and the tween
//   runs with the nearest sensible value.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Handle.h"
#include "core/Quat.h"
#include "core/Vec3.h"
#include "engine/Ease.h"

namespace clearlot {

class Engine;
class SceneObject;
struct TweenState;

enum class PathType { Linear, CatmullRom };

// The handle of a running animation. Copies refer to the same animation; a
// default-constructed or finished handle is inactive and ignores every call.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}

    Tween& SetEase(Ease ease);
    Tween& SetDelay(double seconds);
    // The duration argument given at creation is a speed in units (or degrees) per second.
    Tween& SetSpeedBased(bool on = true);
    // Advance with real time instead of game time (keeps running at time scale 0).
    Tween& SetRealTime(bool on = true);
    Tween& OnStart(std::function<void()> f);
    Tween& OnUpdate(std::function<void()> f);
    // Receives the index of the waypoint just reached; the start point is 0.
    Tween& OnWaypoint(std::function<void(int)> f);
    Tween& OnComplete(std::function<void()> f);

    void Pause();
    void Play();
    // Ends the tween where it stands; its completion does not run.
    void Kill();

    bool IsActive() const;    // not yet completed or killed
    bool IsPlaying() const;   // active and not paused
    double Duration() const;  // seconds; for a speed-based tween known once it started
    double Elapsed() const;   // seconds since start, delay excluded

private:
    std::shared_ptr<TweenState> s_;
};

class TweenService {
public:
    explicit TweenService(Engine& engine);
    ~TweenService();

    // Advances every tween; called once per frame by the engine.
    void Update(double gameDelta, double realDelta);
    std::size_t ActiveCount() const;
    // Kills every tween whose target is `target` (the object only, not its children).
    int KillTweensOf(const SceneObject& target);

    // Used by the factories below.
    Tween Add(std::shared_ptr<TweenState> state);
    Engine& engine() { return engine_; }

private:
    Engine& engine_;
    std::vector<std::shared_ptr<TweenState>> tweens_;
    // The engine's structure version after the last pass, when that pass saw no change of it.
    std::uint64_t targetsCheckedAt_ = 0;
};

namespace tween {

// World position.
Tween MoveTo(SceneObject& target, Vec3 position, double duration);
Tween MoveX(SceneObject& target, float x, double duration);
Tween MoveY(SceneObject& target, float y, double duration);
Tween MoveZ(SceneObject& target, float z, double duration);
// Position relative to the parent.
Tween LocalMoveTo(SceneObject& target, Vec3 localPosition, double duration);
Tween LocalMoveX(SceneObject& target, float x, double duration);
Tween LocalMoveY(SceneObject& target, float y, double duration);
Tween LocalMoveZ(SceneObject& target, float z, double duration);

// Rotation, the shortest way, to euler angles in degrees (world or local).
Tween RotateTo(SceneObject& target, Vec3 eulerDegrees, double duration);
Tween LocalRotateTo(SceneObject& target, Vec3 eulerDegrees, double duration);
Tween RotateTo(SceneObject& target, Quat rotation, double duration);
// Turns so that forward points at a world point.
Tween LookAt(SceneObject& target, Vec3 worldPoint, double duration, Vec3 up = Vec3::up());

// Local scale.
Tween ScaleTo(SceneObject& target, Vec3 scale, double duration);
Tween ScaleTo(SceneObject& target, float uniformScale, double duration);

// Shakes around the value at start and ends back on it. `strength` is per
// axis (degrees for rotation), `vibrato` the number of shakes per second,
// `randomness` (0…180 degrees) how far each shake's direction may stray.
Tween ShakeRotation(SceneObject& target, double duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);
Tween ShakeScale(SceneObject& target, double duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                 bool fadeOut = true);
Tween ShakePosition(SceneObject& target, double duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);

// Follows a path in full 3D from the position at start through every waypoint
// (world or local coordinates). Catmull-Rom paths are sampled with
// `resolution` points per segment; the timing is by length along the path.
Tween Path(SceneObject& target, std::vector<Vec3> waypoints, double duration, PathType type = PathType::CatmullRom,
           int resolution = 10);
Tween LocalPath(SceneObject& target, std::vector<Vec3> waypoints, double duration, PathType type = PathType::CatmullRom,
                int resolution = 10);

// Any float, owned by `owner` (the tween dies with it).
Tween Value(SceneObject& owner, float from, float to, double duration, std::function<void(float)> setter);

}  // namespace tween
}  // namespace clearlot
