#pragma once
// The shapes the world is drawn with, built in code: a few boxes, bevels and
// cylinders each, small enough to draw hundreds of times per frame.
//
// Every vertex carries a colour and a tint weight: the drawn colour is
// mix(vertex colour, instance colour * vertex colour, tint), so one mesh
// serves every vehicle colour while its tyres and glass stay as they are.
// `part` names the pieces the vertex shader moves (legs, arms, a door, a rotor).
//
// Shapes use the world's axes (left-handed, y up, z forward). Vehicles and
// garages stand on their object's position minus one unit of height, since
// the prefabs place them at y = 1 above the ground.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "render/ColorVision.h"

namespace clearlot::render {

enum class Part : std::uint8_t { Fixed = 0, LeftLeg = 1, RightLeg = 2, LeftArm = 3, RightArm = 4, Door = 5, Rotor = 6 };

struct MeshVertex {
    float position[3];
    float normal[3];
    float color[3];
    float tint;
    float part;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // Axis-aligned bounds of the positions.
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
};

enum class MeshKind {
    Plane,
    Box,
    Cylinder,
    Car,
    Van,
    Bus,
    Figure,
    Garage,
    Helicopter,
    Burst,
    Hand,
    Arrow,
    Tree,
    Count
};
inline constexpr int kMeshKindCount = static_cast<int>(MeshKind::Count);

// The kind a renderer's mesh name asks for; unknown names draw as a box.
MeshKind MeshKindFromName(std::string_view name);
const char* MeshKindName(MeshKind kind);

struct VehicleSize {
    float width, length;
};
// The footprint of each vehicle kind, the same as its collider.
VehicleSize VehicleFootprint(MeshKind kind);

// Heights the vertex shader and the decals need.
inline constexpr float kFigureHipHeight = 0.36f;
inline constexpr float kFigureShoulderHeight = 0.66f;
inline constexpr float kFigureHeight = 0.95f;
// Passengers on their feet are drawn this much larger than seated ones: on a
// phone the queue stands far from the camera, and a figure must be big enough
// for its colour to tell. Seated they fit their vehicle's seats.
inline constexpr float kStandingFigureScale = 2.2f;
inline constexpr float kStandingFigureHeight = kFigureHeight * kStandingFigureScale;
inline constexpr float kVehicleRoofTop = 0.65f;  // above the object's origin
inline constexpr float kVehicleHoodTop = -0.05f;
inline constexpr float kGarageDoorHeight = 1.0f;

// `skin`, `glass`, `tyre` and the like come from the palette.
struct MeshColors {
    Srgb glass{0.62f, 0.77f, 0.85f};
    Srgb tyre{0.17f, 0.18f, 0.2f};
    Srgb skin{0.96f, 0.83f, 0.7f};
    Srgb garageRoof{0.55f, 0.37f, 0.29f};
    Srgb garageDoor{0.91f, 0.89f, 0.84f};
};

MeshData BuildMesh(MeshKind kind, const MeshColors& colors = {});

}  // namespace clearlot::render
