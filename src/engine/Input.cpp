#include "engine/Input.h"

#include <limits>

#include "core/Handle.h"
#include "core/MessageText.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/UI.h"

namespace clearlot {

namespace {
constexpr std::string_view kUiPrefix = "ui:";

bool IsUiTarget(const std::string& target) { return target.compare(0, kUiPrefix.size(), kUiPrefix) == 0; }

// The first Button at or above an object, enabled or not: a disabled one still
// swallows the tap, it just does not react.
Button* ButtonAtOrAbove(SceneObject& o) {
    for (SceneObject* p = &o; p; p = p->parent())
        if (Button* b = p->GetComponent<Button>()) return b;
    return nullptr;
}

void EmitTap(Engine& engine, const std::string& target) { engine.events().Emit("tap", {{"target", target}}); }

// Marks a tap as being handled for as long as its handlers run, also when one throws.
struct TapScope {
    bool& handling;
    bool& overUI;
    TapScope(bool& h, bool& o, bool over) : handling(h), overUI(o) {
        handling = true;
        overUI = over;
    }
    ~TapScope() {
        handling = false;
        overUI = false;
    }
};
}  // namespace

void Input::QueueScreenTap(float x, float y) {
    Pending p;
    p.x = x;
    p.y = y;
    queue_.push_back(std::move(p));
}

bool Input::QueueScriptedTap(const std::string& target) {
    if (target.empty() || target == kUiPrefix) return false;
    Pending p;
    p.scripted = true;
    p.target = target;
    queue_.push_back(std::move(p));
    return true;
}

void Input::ProcessQueuedTaps() {
    std::vector<Pending> taps;
    taps.swap(queue_);
    for (const Pending& tap : taps) {
        if (tap.scripted)
            HandleScriptedTap(tap.target);
        else
            HandleScreenTap(tap.x, tap.y);
    }
}

bool Input::IsPointerOverUI() const {
    if (handlingTap_) return tapOverUI_;
    return FindTopmostUIRect(engine_, {pointerX_, pointerY_}) != nullptr;
}

void Input::DeliverToObject(SceneObject& object) {
    // A handler may hide the object or add components; later ones are asked afresh.
    std::vector<Handle<Component>> targets;
    for (auto& c : object.components()) targets.emplace_back(c.get());
    for (auto& h : targets)
        if (Component* c = h.get(); c && c->isActiveAndEnabled()) c->OnTapped();
}

void Input::HandleScreenTap(float x, float y) {
    Vec2 point{x, y};
    if (UIRect* hit = FindTopmostUIRect(engine_, point)) {
        TapScope scope(handlingTap_, tapOverUI_, true);
        Button* button = ButtonAtOrAbove(hit->object());
        Handle<Button> keep(button);
        EmitTap(engine_, std::string(kUiPrefix) + (button ? button->object().name : hit->object().name));
        if (Button* b = keep.get()) b->Click();
        return;
    }
    TapScope scope(handlingTap_, tapOverUI_, false);
    Camera* camera = Camera::Main(engine_);
    if (!camera) {
        EmitTap(engine_, "none");
        return;
    }
    ScreenRay ray = camera->ScreenPointToRay(point);
    RaycastHit hit;
    SceneObject* target = nullptr;
    if (engine_.physics().Raycast(ray.origin, ray.direction, hit, camera->RayLengthToFarPlane(point)))
        target = hit.object();
    if (claimTap)
        if (SceneObject* claimed = claimTap(ray.origin, ray.direction, target,
                                            target ? hit.distance : std::numeric_limits<float>::infinity()))
            target = claimed;
    if (!target) {
        EmitTap(engine_, "none");
        return;
    }
    EmitTap(engine_, target->Path());
    DeliverToObject(*target);
}

void Input::HandleScriptedTap(const std::string& target) {
    if (IsUiTarget(target)) {
        TapScope scope(handlingTap_, tapOverUI_, true);
        std::string name = target.substr(kUiPrefix.size());
        EmitTap(engine_, target);
        SceneObject* o = engine_.FindObject(name);
        if (!o) {
            engine_.log().Error("tap " + Echo(target) + ": no active object named \"" + Echo(name) + "\"");
            return;
        }
        Button* b = ButtonAtOrAbove(*o);
        if (!b)
            engine_.log().Error("tap " + Echo(target) + ": \"" + o->Path() + "\" has no Button");
        else if (!b->isActiveAndEnabled())
            engine_.log().Error("tap " + Echo(target) + ": the Button on \"" + b->object().Path() + "\" is switched off");
        else if (!b->interactable)
            engine_.log().Error("tap " + Echo(target) + ": the Button on \"" + b->object().Path() + "\" is not interactable");
        else
            b->Click();
        return;
    }
    TapScope scope(handlingTap_, tapOverUI_, false);
    EmitTap(engine_, target);
    SceneObject* o = engine_.FindObject(target);
    if (!o) {
        engine_.log().Error("tap " + Echo(target) + ": no active object by that name or path");
        return;
    }
    DeliverToObject(*o);
}

}  // namespace clearlot
