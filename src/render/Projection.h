#pragma once
// The one projection from the world onto the screen: the world renderer draws
// through it, and the layout check measures with it, so what the check sees is
// what the player sees. Plain arithmetic, no GL.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace clearlot::render {

struct View {
    glm::mat4 viewProj{1.0f};
    glm::vec3 position{0.0f}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    float fov = 60, nearClip = 0.3f, farClip = 1000;
};

inline glm::vec3 ToGlm(Vec3 v) { return {v.x, v.y, v.z}; }

// The main camera's view for a drawable of the given shape; a fixed view over
// the origin when the scene has no camera.
inline View ViewFor(Engine& engine, float aspect) {
    View v;
    if (Camera* cam = Camera::Main(engine)) {
        const SceneObject& o = cam->object();
        v.position = ToGlm(o.position());
        v.right = ToGlm(o.right());
        v.up = ToGlm(o.up());
        v.forward = ToGlm(o.forward());
        v.fov = cam->fieldOfView;
        v.nearClip = cam->nearClip;
        v.farClip = cam->farClip;
    } else {
        v.position = {0, 20, -20};
        v.forward = glm::normalize(glm::vec3(0, -1, 1));
        v.right = {1, 0, 0};
        v.up = glm::cross(v.forward, v.right);
    }
    // Rows are the camera's axes: the same camera space as Camera::WorldToScreenPoint.
    glm::mat4 view(1.0f);
    for (int c = 0; c < 3; ++c) {
        view[c][0] = v.right[c];
        view[c][1] = v.up[c];
        view[c][2] = v.forward[c];
    }
    view[3][0] = -glm::dot(v.right, v.position);
    view[3][1] = -glm::dot(v.up, v.position);
    view[3][2] = -glm::dot(v.forward, v.position);
    glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(v.fov), aspect, std::max(v.nearClip, 0.01f),
                                           std::max(v.farClip, v.nearClip + 1.0f));
    v.viewProj = proj * view;
    return v;
}

// A world point on a screen of width x height (any unit; y down from the top);
// z is the clip w, the depth in front of the camera (not positive: behind it).
inline glm::vec3 ProjectToScreen(const View& v, glm::vec3 world, float width, float height) {
    glm::vec4 c = v.viewProj * glm::vec4(world, 1.0f);
    if (c.w <= 1e-6f) return {0, 0, c.w};
    return {(c.x / c.w + 1) * 0.5f * width, (1 - c.y / c.w) * 0.5f * height, c.w};
}

// How much of a symbol's square quad its shape fills across.
inline constexpr float kSymbolFill = 0.72f;
// The least size, in screen points, a colour symbol is drawn at.
inline constexpr float kMinSymbolPoints = 12.5f;

// World units per screen unit at a point, for a screen `height` units tall.
inline float WorldPerScreenUnit(const View& v, glm::vec3 at, float height) {
    float depth = std::max(0.01f, glm::dot(at - v.position, v.forward));
    return 2 * depth * std::tan(glm::radians(v.fov) * 0.5f) / std::max(1.0f, height);
}

// A passenger's symbol badge: its base half size in world units, grown where
// the camera is far enough away that the symbol would come out under
// kMinSymbolPoints on a screen `heightPoints` tall.
inline float PassengerBadgeSize(const View& v, glm::vec3 at, float heightPoints) {
    const float base = 0.26f;
    // The symbol quad is 2 * 0.78 * size across; its shape fills kSymbolFill of that.
    float least = kMinSymbolPoints * WorldPerScreenUnit(v, at, heightPoints) / (2 * 0.78f * kSymbolFill);
    return std::max(base, least);
}

// Where a badge's disc is centred, and its radius: over a standing
// passenger's head, and over a vehicle whose roof is off (one that has parked
// and shows its seats).
struct Badge {
    glm::vec3 centre{0.0f};
    float size = 0;    // the half size handed to the drawing
    float radius = 0;  // of the disc, in world units
};
inline constexpr float kBadgeDiscScale = 1.32f;
inline Badge PassengerBadge(const View& v, glm::vec3 head, float heightPoints) {
    float size = PassengerBadgeSize(v, head, heightPoints);
    return {head + glm::vec3(0, 0.02f + size * kBadgeDiscScale, 0), size, size * kBadgeDiscScale * kSymbolFill};
}
inline Badge OpenVehicleBadge(const SceneObject& body, float roofTop) {
    const float size = 0.36f;
    return {ToGlm(body.TransformPoint({0, roofTop + 0.8f, 0})), size, size * kBadgeDiscScale * kSymbolFill};
}

}  // namespace clearlot::render
