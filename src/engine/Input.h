#pragma once
// Taps. A tap on the screen goes to the topmost active UI element under the
// pointer if there is one (and sets "pointer over UI" for that tap);
// otherwise it becomes a ray from the main camera through the point,
// delivered to the first collider hit: every component of that collider's
// object gets OnTapped. Scripted taps name their target directly: an object
// path (delivered to that object as if its collider had been hit) or a UI
// button ("ui:NAME"). Taps queue up and are handled at the start of the
// next frame, in the order they came; each emits a "tap" event.
#include <string>
#include <vector>

namespace clearlot {

class Engine;

class Input {
public:
    explicit Input(Engine& engine) : engine_(engine) {}

    void QueueScreenTap(float x, float y);
    // "Lot/Vehicles/Car_3" or "ui:NAME"; false when the target is malformed.
    bool QueueScriptedTap(const std::string& target);
    // Handles the queued taps; run by the engine at the start of each frame.
    void ProcessQueuedTaps();

    // Where the pointer is (a front end updates it as the mouse or finger moves).
    void SetPointer(float x, float y) { pointerX_ = x; pointerY_ = y; }
    // Whether the pointer is over an active UI element that takes taps.
    bool IsPointerOverUI() const;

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
};

}  // namespace clearlot
