/*
 * Converts between screen pixels and world space for a perspective camera and finds the camera to
 * use. ViewDirection turns a pixel into a camera-space direction with z = 1, and the ray and
 * screen-to-world methods scale and rotate it. Projector copies the pose and screen values for the
 * opposite way, so the two sides must keep matching formulas.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Fields.h"

namespace clearlot {

namespace {
constexpr const char* kMainCameraTag = "MainCamera";

float TanHalfFov(float fovDegrees) { return std::tan(fovDegrees * 0.5f * kDegToRad); }
}  // namespace

void Camera::Describe(FieldVisitor& f) {
    f("fieldOfView", fieldOfView);
    f("nearClip", nearClip);
    f("farClip", farClip);
}

Camera* Camera::Main(Engine& engine) {
    Camera* tagged = nullptr;
    Camera* any = nullptr;
    engine.ForEachObject([&](SceneObject& o) {
        // Returning only ends the visit to this object, so once a tagged camera is found the
        // remaining objects are skipped here.
        if (tagged || !o.activeInHierarchy()) return;
        for (auto& c : o.components()) {
            auto* cam = dynamic_cast<Camera*>(c.get());
            if (!cam || !cam->enabled()) continue;
            if (!any) any = cam;
            if (o.tag == kMainCameraTag) {
                tagged = cam;
                return;
            }
        }
    });
    return tagged ? tagged : any;
}

float Camera::aspect() const {
    const Engine& e = engine();
    if (e.screenWidth() <= 0 || e.screenHeight() <= 0) return 1;
    return static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight());
}

// Pixels map to -1..1 with y flipped to point up. On an 800x600 screen with a 60 degree field of
// view, pixel (800, 0) gives about (0.77, 0.577, 1).
Vec3 Camera::ViewDirection(Vec2 px) const {
    const Engine& e = engine();
    float w = static_cast<float>(std::max(1, e.screenWidth()));
    float h = static_cast<float>(std::max(1, e.screenHeight()));
    float nx = 2 * px.x / w - 1;
    float ny = 1 - 2 * px.y / h;
    float t = TanHalfFov(fieldOfView);
    return {nx * t * aspect(), ny * t, 1};
}

ScreenRay Camera::ScreenPointToRay(Vec2 screenPx) const {
    Vec3 d = ViewDirection(screenPx);
    Quat q = object().rotation();
    // d must stay unnormalized for the origin: with z = 1, d * nearClip lies exactly on the near
    // plane.
    return {object().position() + q * (d * nearClip), (q * d).normalized()};
}

float Camera::RayLengthToFarPlane(Vec2 screenPx) const {
    // Each unit of depth costs the length of the view direction along the ray, so slanted rays are
    // longer than the central one. A far plane nearer than the near plane gives 0.
    return std::max(0.0f, farClip - nearClip) * ViewDirection(screenPx).length();
}

ScreenProjector Camera::Projector() const {
    const Engine& e = engine();
    ScreenProjector p;
    p.inverseRotation = object().rotation().inverse();
    p.position = object().position();
    p.width = static_cast<float>(std::max(1, e.screenWidth()));
    p.height = static_cast<float>(std::max(1, e.screenHeight()));
    p.tanHalfFov = TanHalfFov(fieldOfView);
    p.aspect = aspect();
    return p;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return Projector()(world); }

// screen.z is depth along the view axis, not distance from the camera; depth 0 gives the camera's
// position for every pixel.
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Vec3 local = ViewDirection({screen.x, screen.y}) * screen.z;
    return object().position() + object().rotation() * local;
}

}  // namespace clearlot
