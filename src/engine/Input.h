#pragma once
// Taps. A tap on the screen goes to the topmost active UI element under the
// pointer if there is one (and sets "pointer over UI" for that tap);
// otherwise it becomes a ray from the main camera through the point,
// delivered to the first collider hit: every component of that collider's
// object gets OnTapped. Scripted taps name their target: an object path or a
// UI button ("ui:NAME"). They are pressed where a finger would press: a
// button at its centre, an object at its collider's middle as the camera
// sees it. What a finger there would reach gets the tap, so an overlay, a
// panel or another object over the target takes it, and an object whose
// collider is off cannot be tapped; the target then gets nothing and a
// "tap_blocked" event (target, by) says what took the tap. Without a camera
// (a bare board in a test) an object path reaches its object directly. Taps
// queue up and are handled at the start of the next frame, in the order they
// came; each emits a "tap" event.
//
// Screen points are pixels, x right and y down from the top-left (see
// Camera.h). The tap event names what the tap reached: "ui:NAME" for a UI hit
// (NAME is the object with the Button that took it, or the element hit when
// no Button is there, so the event can be replayed as a scripted tap), the
// hit object's Path() for the world, the target string for a scripted tap,
// "none" when nothing was hit. The event is written before the tap is
// delivered, so events the tap causes come after it.
//
// While a tap is handled, IsPointerOverUI() answers for that tap: true for a
// tap that reached UI, false for other taps. Outside a tap it tests the
// pointer position. Taps queued while taps are being handled wait for the
// next frame.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Vec2.h"
#include "core/Vec3.h"

namespace clearlot {

class Engine;
class SceneObject;
class UIRect;

class Input {
public:
    explicit Input(Engine& engine) : engine_(engine) {}

    void QueueScreenTap(float x, float y);
    // "Lot/Vehicles/Car_3" or "ui:NAME"; false when the target is malformed.
    bool QueueScriptedTap(const std::string& target);
    // Handles the queued taps; run by the engine at the start of each frame.
    void ProcessQueuedTaps();

    // Where the pointer is (a front end updates it as the mouse or finger moves).
    void SetPointer(float x, float y) {
        pointerX_ = x;
        pointerY_ = y;
    }
    // Whether the pointer is over an active UI element that takes taps.
    bool IsPointerOverUI() const;

    // Lets the game take a screen tap that its ray would pass on to `hit`
    // (null when it reached nothing), say for an object whose collider is
    // switched off for now but that should answer that it cannot be tapped
    // yet. Returns the object that gets the tap instead, or null.
    std::function<SceneObject*(Vec3 origin, Vec3 direction, SceneObject* hit, float hitDistance)> claimTap;

private:
    struct Pending {
        bool scripted = false;
        std::string target;
        float x = 0, y = 0;
    };
    Engine& engine_;
    std::vector<Pending> queue_;
    float pointerX_ = -1, pointerY_ = -1;
    bool tapOverUI_ = false;  // set while a tap that hit UI is handled
    bool handlingTap_ = false;

    // What a finger at a screen point reaches: the topmost UI element that
    // takes taps, else the object of the first collider on the camera's ray
    // (or the one claimTap hands it to), else nothing.
    struct Reached {
        UIRect* ui = nullptr;
        SceneObject* world = nullptr;
    };
    Reached ReachAt(Vec2 point);
    void HandleScreenTap(float x, float y);
    void HandleScriptedTap(const std::string& target);
    // A scripted tap that a finger at its target's place would not land on
    // its target: it goes where the finger would, with a "tap_blocked" event.
    void Blocked(const std::string& target, const Reached& reached);
    // The screen points a finger may press to tap a world object, the middle
    // first; false without a camera.
    bool AimPoints(SceneObject& object, std::vector<Vec2>& points) const;
    void DeliverToUI(UIRect& hit);
    void DeliverToObject(SceneObject& object);
};

}  // namespace clearlot
