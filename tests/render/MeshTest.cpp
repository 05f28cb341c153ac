// The shapes built in code: vehicles stand on the ground and fill their
// colliders, the kinds grow car < van < bus, every triangle faces outward,
// and the figure's moving parts are marked for the vertex shader.
#include <gtest/gtest.h>

#include <cmath>

#include "render/Meshes.h"

namespace clearlot::render {
namespace {

TEST(MeshTest, VehiclesStandOnTheGroundInsideTheirFootprintBelowTheRoof) {
    for (MeshKind kind : {MeshKind::Car, MeshKind::Van, MeshKind::Bus}) {
        SCOPED_TRACE(MeshKindName(kind));
        MeshData m = BuildMesh(kind);
        VehicleSize size = VehicleFootprint(kind);
        // The prefabs put a vehicle's origin one unit above the ground.
        EXPECT_NEAR(m.min[1], -1.0f, 0.01f);
        EXPECT_LE(m.max[1], kVehicleRoofTop);
        // Wheels may stick out a little, as wheels do, but never past a neighbour's lane.
        EXPECT_LE(m.max[0] - m.min[0], size.width + 0.1f);
        EXPECT_GE(m.max[0] - m.min[0], size.width - 0.05f);
        EXPECT_NEAR(m.max[2] - m.min[2], size.length, 0.1f);
    }
    EXPECT_LT(VehicleFootprint(MeshKind::Car).length, VehicleFootprint(MeshKind::Van).length);
    EXPECT_LT(VehicleFootprint(MeshKind::Van).length, VehicleFootprint(MeshKind::Bus).length);
    EXPECT_LT(BuildMesh(MeshKind::Car).vertices.size(), BuildMesh(MeshKind::Bus).vertices.size());
}

TEST(MeshTest, EveryTriangleFacesAlongItsVertexNormals) {
    for (int k = 0; k < kMeshKindCount; ++k) {
        MeshKind kind = static_cast<MeshKind>(k);
        SCOPED_TRACE(MeshKindName(kind));
        MeshData m = BuildMesh(kind);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        int inward = 0;
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                             &c = m.vertices[m.indices[i + 2]];
            float u[3], v[3];
            for (int j = 0; j < 3; ++j) u[j] = b.position[j] - a.position[j], v[j] = c.position[j] - a.position[j];
            float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            float dot = 0;
            for (int j = 0; j < 3; ++j) dot += n[j] * (a.normal[j] + b.normal[j] + c.normal[j]);
            if (dot < 0) ++inward;
        }
        // The front-face rule of the renderer depends on this.
        EXPECT_EQ(inward, 0);
    }
}

TEST(MeshTest, TheFigureMarksItsLimbsAndIsAsTallAsTheBadgesAssume) {
    MeshData m = BuildMesh(MeshKind::Figure);
    EXPECT_NEAR(m.min[1], 0.0f, 0.01f);
    EXPECT_NEAR(m.max[1], kFigureHeight, 0.03f);
    int legs = 0, arms = 0, fixed = 0, tinted = 0;
    for (const MeshVertex& v : m.vertices) {
        Part p = static_cast<Part>(static_cast<int>(v.part));
        if (p == Part::LeftLeg || p == Part::RightLeg) {
            ++legs;
            EXPECT_LE(v.position[1], kFigureHipHeight + 1e-4f) << "a leg above the hip would swing the body";
        }
        if (p == Part::LeftArm || p == Part::RightArm) ++arms;
        if (p == Part::Fixed) ++fixed;
        if (v.tint > 0.5f) ++tinted;
    }
    EXPECT_GT(legs, 0);
    EXPECT_GT(arms, 0);
    EXPECT_GT(fixed, 0);
    // Most of the figure carries the passenger's colour; the head keeps its skin.
    EXPECT_GT(tinted, 0);
    EXPECT_LT(tinted, static_cast<int>(m.vertices.size()));
}

TEST(MeshTest, RendererMeshNamesPickTheirShapesAndUnknownOnesDrawAsBoxes) {
    for (int k = 0; k < kMeshKindCount; ++k) {
        MeshKind kind = static_cast<MeshKind>(k);
        EXPECT_EQ(MeshKindFromName(MeshKindName(kind)), kind);
    }
    EXPECT_EQ(MeshKindFromName("no-such-mesh"), MeshKind::Box);
    EXPECT_EQ(MeshKindFromName(""), MeshKind::Box);
    // The garage door and the rotor are the only moving parts of their shapes.
    auto count = [](MeshKind kind, Part part) {
        int n = 0;
        for (const MeshVertex& v : BuildMesh(kind).vertices) n += static_cast<int>(v.part) == static_cast<int>(part);
        return n;
    };
    EXPECT_GT(count(MeshKind::Garage, Part::Door), 0);
    EXPECT_GT(count(MeshKind::Helicopter, Part::Rotor), 0);
    EXPECT_EQ(count(MeshKind::Car, Part::Door), 0);
}

}  // namespace
}  // namespace clearlot::render
