#pragma once
// The view the world is seen and tapped through.
//
// Screen points are in pixels with x to the right and y DOWN from the top-left
// corner, the way window and touch events arrive, so a tap position can be
// handed over unchanged. The aspect ratio comes from the engine's screen size.
// The camera sits at its object's world position and looks along its object's
// forward() with the object's up() as screen up (left-handed world, y up, z
// forward); the object's scale plays no part.
#include <cmath>

#include "core/Quat.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "engine/Component.h"

namespace clearlot {

class Engine;

struct ScreenRay {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A camera's projection taken at one moment: projects many points without
// walking the camera's hierarchy or the screen for each, with the same
// arithmetic as Camera::WorldToScreenPoint.
struct ScreenProjector {
    Quat inverseRotation;
    Vec3 position;
    float width = 1, height = 1, tanHalfFov = 1, aspect = 1;
    // Inline: the camera fit projects every content point some thousands of times.
    Vec3 operator()(Vec3 world) const {
        Vec3 local = inverseRotation * (world - position);
        float depth = local.z;
        // A point in the camera's plane projects to infinity; keep it finite.
        float z = std::fabs(depth) < 1e-20f ? (depth < 0 ? -1e-20f : 1e-20f) : depth;
        float nx = local.x / (z * tanHalfFov * aspect);
        float ny = local.y / (z * tanHalfFov);
        return {(nx + 1) * 0.5f * width, (1 - ny) * 0.5f * height, depth};
    }
};

class Camera final : public Component {
    CLEARLOT_COMPONENT(Camera)
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;

    void Describe(FieldVisitor& f) override;

    // The first active, enabled camera on an object tagged "MainCamera" in
    // hierarchy order; failing that the first active, enabled camera at all;
    // null when there is none.
    static Camera* Main(Engine& engine);

    // Width over height of the engine's screen (1 for a degenerate screen).
    float aspect() const;

    // The ray from the near plane through a screen pixel. Its origin is the
    // point on the near plane under the pixel, so nothing between the camera
    // and the near plane can be tapped.
    ScreenRay ScreenPointToRay(Vec2 screenPx) const;
    // Distance along a ray from ScreenPointToRay to the far plane.
    float RayLengthToFarPlane(Vec2 screenPx) const;

    // x, y: the pixel a world point projects to; z: its depth in front of the
    // camera (distance along the view axis, negative behind the camera, where
    // x and y come out mirrored).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The same projection for many points, valid until the camera moves or the screen changes.
    ScreenProjector Projector() const;
    // The inverse: the world point under pixel (x, y) at depth z.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;

private:
    // The camera-space direction (z = 1) through a pixel.
    Vec3 ViewDirection(Vec2 screenPx) const;
};

}  // namespace clearlot
