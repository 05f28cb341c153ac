#include "engine/Input.h"

#include <limits>
#include <optional>
#include <vector>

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

// compare clamps the length to the string, so a target shorter than the prefix, such as "ui", just
// compares unequal and does not throw.
bool IsUiTarget(const std::string& target) { return target.compare(0, kUiPrefix.size(), kUiPrefix) == 0; }

// The first Button at or above an object, enabled or not: a disabled one still
// swallows the tap, it just does not react.
Button* ButtonAtOrAbove(SceneObject& o) {
    for (SceneObject* p = &o; p; p = p->parent())
        if (Button* b = p->GetComponent<Button>()) return b;
    return nullptr;
}

void EmitTap(Engine& engine, const std::string& target) { engine.events().Emit("tap", {{"target", target}}); }

// How a tap event names a UI hit: the Button that took it, else the element.
std::string UiName(UIRect& hit) {
    Button* button = ButtonAtOrAbove(hit.object());
    return std::string(kUiPrefix) + (button ? button->object().name : hit.object().name);
}

Vec2 Centre(const PixelRect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

bool IsSelfOrBelow(const SceneObject& o, const SceneObject& top) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p == &top) return true;
    return false;
}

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
    // A bare "ui:" names no object, so it is refused here. True means queued, not found: an
    // unknown name shows up later, as a logged error.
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
        if (tap.scripted) HandleScriptedTap(tap.target);
        else HandleScreenTap(tap.x, tap.y);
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

Input::Reached Input::ReachAt(Vec2 point) {
    Reached r;
    if (UIRect* hit = FindTopmostUIRect(engine_, point)) {
        r.ui = hit;
        return r;
    }
    Camera* camera = Camera::Main(engine_);
    if (!camera) return r;
    ScreenRay ray = camera->ScreenPointToRay(point);
    RaycastHit hit;
    if (engine_.physics().Raycast(ray.origin, ray.direction, hit, camera->RayLengthToFarPlane(point)))
        r.world = hit.object();
    if (claimTap)
        if (SceneObject* claimed = claimTap(ray.origin, ray.direction, r.world,
                                            r.world ? hit.distance : std::numeric_limits<float>::infinity()))
            r.world = claimed;
    return r;
}

void Input::DeliverToUI(UIRect& hit) {
    TapScope scope(handlingTap_, tapOverUI_, true);
    Handle<Button> keep(ButtonAtOrAbove(hit.object()));
    if (Button* b = keep.get()) b->Click();
}

void Input::HandleScreenTap(float x, float y) {
    Reached r = ReachAt({x, y});
    if (r.ui) {
        EmitTap(engine_, UiName(*r.ui));
        DeliverToUI(*r.ui);
        return;
    }
    TapScope scope(handlingTap_, tapOverUI_, false);
    if (!r.world) {
        EmitTap(engine_, "none");
        return;
    }
    EmitTap(engine_, r.world->Path());
    DeliverToObject(*r.world);
}

void Input::Blocked(const std::string& target, const Reached& r) {
    std::string by = r.ui ? UiName(*r.ui) : r.world ? r.world->Path() : "none";
    engine_.events().Emit("tap_blocked", {{"target", target}, {"by", by}});
    engine_.log().Warning("tap " + Echo(target) + ": a finger there reaches " + by);
    if (r.ui) {
        DeliverToUI(*r.ui);
        return;
    }
    TapScope scope(handlingTap_, tapOverUI_, false);
    if (r.world) DeliverToObject(*r.world);
}

void Input::HandleScriptedTap(const std::string& target) {
    if (IsUiTarget(target)) {
        std::string name = target.substr(kUiPrefix.size());
        EmitTap(engine_, target);
        SceneObject* o = engine_.FindObject(name);
        if (!o) {
            engine_.log().Error("tap " + Echo(target) + ": no active object named \"" + Echo(name) + "\"");
            return;
        }
        Button* b = ButtonAtOrAbove(*o);
        if (!b) {
            engine_.log().Error("tap " + Echo(target) + ": \"" + o->Path() + "\" has no Button");
        } else if (!b->isActiveAndEnabled()) {
            engine_.log().Error("tap " + Echo(target) + ": the Button on \"" + b->object().Path() +
                                "\" is switched off");
        } else if (!b->interactable) {
            engine_.log().Error("tap " + Echo(target) + ": the Button on \"" + b->object().Path() +
                                "\" is not interactable");
        } else if (UIRect* rect = b->object().GetComponent<UIRect>()) {
            // Pressed where a finger would press it, so whatever lies over it takes the tap instead.
            Reached r = ReachAt(Centre(rect->ScreenRect()));
            if (r.ui && ButtonAtOrAbove(r.ui->object()) != b) Blocked(target, r);
            else DeliverToUI(*rect);
        } else {
            TapScope scope(handlingTap_, tapOverUI_, true);
            b->Click();
        }
        return;
    }
    EmitTap(engine_, target);
    SceneObject* o = engine_.FindObject(target);
    if (!o) {
        TapScope scope(handlingTap_, tapOverUI_, false);
        engine_.log().Error("tap " + Echo(target) + ": no active object by that name or path");
        return;
    }
    // Aimed at the object's collider through the camera, as a finger is: UI
    // over it, another collider in front of it, its collider switched off or
    // the screen's edge all keep the tap from it. A finger presses the middle
    // of what it can see, so a part in view still takes the tap when the
    // middle is covered or off the screen.
    std::vector<Vec2> points;
    if (!AimPoints(*o, points)) {
        TapScope scope(handlingTap_, tapOverUI_, false);
        DeliverToObject(*o);
        return;
    }
    Reached first;
    bool firstSet = false;
    for (Vec2 at : points) {
        const bool onScreen = at.x >= 0 && at.y >= 0 && at.x < static_cast<float>(engine_.screenWidth()) &&
                              at.y < static_cast<float>(engine_.screenHeight());
        Reached r = onScreen ? ReachAt(at) : Reached{};
        if (!r.ui && r.world && IsSelfOrBelow(*r.world, *o)) {
            TapScope scope(handlingTap_, tapOverUI_, false);
            DeliverToObject(*o);
            return;
        }
        // What covers the middle is what the player is told took the tap.
        if (!firstSet) first = r, firstSet = true;
    }
    Blocked(target, first);
}

bool Input::AimPoints(SceneObject& o, std::vector<Vec2>& points) const {
    // Without a camera there is no screen to tap through (a bare board in a
    // test): the object takes the tap as named.
    Camera* camera = Camera::Main(engine_);
    if (!camera) return false;
    auto project = [&](Vec3 world) {
        Vec3 s = camera->WorldToScreenPoint(world);
        points.push_back(s.z > 0 ? Vec2{s.x, s.y} : Vec2{-1, -1});  // behind the camera: off the screen
    };
    auto* box = o.GetComponent<BoxCollider>();
    if (!box) {
        project(o.position());
        return true;
    }
    // Half-way up its box, the middle first, then outward across its footprint.
    OrientedBox w = box->WorldBox();
    const float steps[] = {0, 0.3f, -0.3f, 0.6f, -0.6f, 0.9f, -0.9f};
    for (float dz : steps)
        for (float dx : steps)
            project(w.center + w.rotation * Vec3{dx * w.halfExtents.x, w.halfExtents.y * 0.5f, dz * w.halfExtents.z});
    return true;
}

}  // namespace clearlot
