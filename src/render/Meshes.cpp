/*
 * Generates the game's meshes in code, from a few solids placed by hand-set numbers. BuildMesh
 * picks a routine by kind; the routine adds boxes, cylinders, spheres and single triangles to one
 * Builder, and Finish computes the bounds and hands the mesh over. A Paint travels with each piece
 * and ends up in its vertices as colour, tint and part, which is how a piece is marked as taking
 * the instance's colour or as belonging to a moving part. Vehicles and the garage have the ground
 * at y = -1, while the figure and the tree stand on y = 0.
 */
#include "render/Meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace clearlot::render {

namespace {

constexpr float kPi = 3.14159265358979f;

// Can be indexed by axis, so a shape is written once and turned by choosing axes. Any index other
// than 0 or 1 reads z, so callers keep it within 0 to 2.
struct V3 {
    float x = 0, y = 0, z = 0;
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back unchanged instead of being divided by zero.
V3 Normalize(V3 a) {
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}

// What a vertex carries besides its place and normal. Tint is 1 for surfaces in the instance's
// colour and 0 for those that keep their own; use Tinted and Fixed below to get the pair right.
struct Paint {
    Srgb color{1, 1, 1};
    float tint = 1;
    Part part = Part::Fixed;
};

// Collects vertices and indices for one mesh. The solids append to what is there, so they can be
// combined freely, and overlapping pieces are not merged. A Builder serves for one mesh, since
// Finish moves its contents out.
class Builder {
public:
    MeshData mesh;

    // Appends without looking for an equal vertex, so neighbouring faces can keep different
    // normals at the same point. The index returned stays valid because vertices are not removed
    // or reordered.
    std::uint32_t Vertex(V3 p, V3 n, const Paint& paint) {
        MeshVertex v{};
        v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        v.color[0] = paint.color.r, v.color[1] = paint.color.g, v.color[2] = paint.color.b;
        v.tint = paint.tint;
        v.part = static_cast<float>(paint.part);
        mesh.vertices.push_back(v);
        return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
    }

    // Winds every triangle so that its face normal points along `outward`,
    // whatever order the corners came in: shapes never need a culling fix.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, V3 outward) {
        // The cross product is the face normal for the given order, and swapping two corners
        // reverses it. For (0,0,0), (1,0,0), (0,0,1) it is (0,-1,0); with `outward` (0,1,0) the
        // dot product is -1, so b and c trade places. Only the sign counts, so `outward` may be
        // approximate and need not be a unit vector.
        V3 pa = Pos(a), pb = Pos(b), pc = Pos(c);
        if (Dot(Cross(pb - pa, pc - pa), outward) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }

    // Corners must go round the outline, in either direction, because both triangles share the
    // diagonal from p0 to p2. One normal for all four corners gives flat shading.
    void Quad(V3 p0, V3 p1, V3 p2, V3 p3, V3 n, const Paint& paint) {
        std::uint32_t a = Vertex(p0, n, paint), b = Vertex(p1, n, paint), c = Vertex(p2, n, paint),
                      d = Vertex(p3, n, paint);
        Triangle(a, b, c, n);
        Triangle(a, c, d, n);
    }

    // A box with every edge cut at 45 degrees by `bevel`: cheap, and it
    // catches the light like a rounded edge.
    void BevelBox(V3 center, V3 size, float bevel, const Paint& paint) {
        V3 h = size * 0.5f;
        // Limits the bevel to 90% of the smallest half-size, so each face keeps some flat area.
        // The hand's fingers reach this: 0.13 wide gives 0.065 * 0.9 = 0.0585, which replaces the
        // 0.06 asked for.
        bevel = std::min({bevel, h.x * 0.9f, h.y * 0.9f, h.z * 0.9f});
        // Half-size of the flat part of each face; strips and corners fill the space from q out to
        // h.
        V3 q = {h.x - bevel, h.y - bevel, h.z - bevel};
        for (int a = 0; a < 3; ++a)
            for (float s : {-1.f, 1.f}) {
                // The two axes lying in the face, found by counting on in a circle: for a = 1 they
                // are 2 and 0.
                int u = (a + 1) % 3, w = (a + 2) % 3;
                V3 n{};
                n[a] = s;
                std::array<V3, 4> p;
                // Read in pairs, the signs walk round the face, the order Quad needs.
                const float su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    V3 v{};
                    v[a] = s * h[a];
                    v[u] = su[k] * q[u];
                    v[w] = sw[k] * q[w];
                    p[k] = center + v;
                }
                Quad(p[0], p[1], p[2], p[3], n, paint);
            }
        // Without a bevel the six faces already meet, and the strips would have no area. A plain
        // box then has 24 vertices, against 24 + 48 + 24 = 96 for a bevelled one.
        if (bevel <= 0) return;
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                // The axis the edge runs along: the three axis numbers add up to 3, so pair 0 and
                // 2 leaves 1. Three pairs with four sign choices each cover the twelve edges.
                int w = 3 - a - b;
                for (float sa : {-1.f, 1.f})
                    for (float sb : {-1.f, 1.f}) {
                        V3 n{};
                        n[a] = sa;
                        n[b] = sb;
                        n = Normalize(n);
                        std::array<V3, 4> p;
                        for (int k = 0; k < 4; ++k) {
                            V3 v{};
                            // The first two corners lie on the edge of face a and the last two on
                            // that of face b; together with the signs along w they go round the
                            // strip.
                            bool onA = k < 2;
                            v[a] = sa * (onA ? h[a] : q[a]);
                            v[b] = sb * (onA ? q[b] : h[b]);
                            v[w] = ((k == 0 || k == 3) ? -1.f : 1.f) * q[w];
                            p[k] = center + v;
                        }
                        Quad(p[0], p[1], p[2], p[3], n, paint);
                    }
            }
        for (float sx : {-1.f, 1.f})
            for (float sy : {-1.f, 1.f})
                for (float sz : {-1.f, 1.f}) {
                    // Each of the eight corners is a small triangle with one point on each of the
                    // three faces that meet there.
                    V3 n = Normalize({sx, sy, sz});
                    std::uint32_t i0 = Vertex(center + V3{sx * h.x, sy * q.y, sz * q.z}, n, paint);
                    std::uint32_t i1 = Vertex(center + V3{sx * q.x, sy * h.y, sz * q.z}, n, paint);
                    std::uint32_t i2 = Vertex(center + V3{sx * q.x, sy * q.y, sz * h.z}, n, paint);
                    Triangle(i0, i1, i2, n);
                }
    }

    // Along axis 0 (x), 1 (y) or 2 (z), with both caps as fans around one centre each.
    void Cylinder(V3 center, float radius, float length, int axis, int segments, const Paint& paint) {
        // `segments` should be at least 3 for the shape to enclose anything.
        int u = (axis + 1) % 3, w = (axis + 2) % 3;
        float half = length * 0.5f;
        auto ring = [&](float ang, float along) {
            V3 p{};
            p[axis] = along;
            p[u] = std::cos(ang) * radius;
            p[w] = std::sin(ang) * radius;
            return center + p;
        };
        auto radial = [&](float ang) {
            V3 n{};
            n[u] = std::cos(ang);
            n[w] = std::sin(ang);
            return n;
        };
        for (int i = 0; i < segments; ++i) {
            // The product is already a float when it is divided, so no integer division creeps in.
            float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
            std::uint32_t a = Vertex(ring(a0, -half), radial(a0), paint),
                          b = Vertex(ring(a1, -half), radial(a1), paint), c = Vertex(ring(a1, half), radial(a1), paint),
                          d = Vertex(ring(a0, half), radial(a0), paint);
            // Corner normals point straight out for smooth shading, while winding is judged by the
            // direction halfway between them, which suits both triangles.
            V3 mid = radial((a0 + a1) * 0.5f);
            Triangle(a, b, c, mid);
            Triangle(a, c, d, mid);
        }
        for (float s : {-1.f, 1.f}) {
            V3 n{};
            n[axis] = s;
            V3 cc = center;
            cc[axis] += s * half;
            // The caps get vertices of their own with normals along the axis, so the rim stays a
            // crisp edge instead of blending into the side.
            std::uint32_t o = Vertex(cc, n, paint);
            std::uint32_t first = Vertex(ring(0, s * half), n, paint), prev = first;
            for (int i = 1; i <= segments; ++i) {
                // The last step returns to the first rim vertex, so the fan closes exactly instead
                // of depending on how the cosine of a full turn rounds.
                std::uint32_t next = i == segments ? first : Vertex(ring(2 * kPi * i / segments, s * half), n, paint);
                Triangle(o, prev, next, n);
                prev = next;
            }
        }
    }

    // An ellipsoid with its poles on the y axis. It makes rings + 1 rows of segments + 1 vertices,
    // the last column repeating the first at the seam. The radii must not be zero, as the normals
    // divide by them.
    void Sphere(V3 center, V3 radii, int rings, int segments, const Paint& paint) {
        std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (int r = 0; r <= rings; ++r) {
            float phi = kPi * r / rings;
            for (int s = 0; s <= segments; ++s) {
                float th = 2 * kPi * s / segments;
                V3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
                V3 p = center + V3{n.x * radii.x, n.y * radii.y, n.z * radii.z};
                // On a stretched sphere the normal leans towards the shorter axis, so the
                // direction is divided by the radii. With radii (1, 0.5, 1), a direction halfway
                // between x and y becomes about (0.45, 0.89, 0).
                Vertex(p, Normalize({n.x / radii.x, n.y / radii.y, n.z / radii.z}), paint);
            }
        }
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                // a and b are neighbours in one row, c and d lie below them. With base 0 and 4
                // segments, row 1 and s = 2 give 7, 8, 12 and 13.
                std::uint32_t a = base + r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
                V3 out = Normalize(Pos(a) - center);
                // At the top pole a and b coincide, and at the bottom c and d do, so one triangle
                // of each cell there has no area and is left out.
                if (r != 0) Triangle(a, c, b, out);
                if (r != rings - 1) Triangle(b, c, d, Normalize(Pos(d) - center));
            }
    }

    // A gable: a triangular prism along z, ridge on top.
    void Gable(V3 center, float width, float height, float length, const Paint& paint) {
        // `center` is the middle of the base, not of the volume; the ridge lies `height` above it.
        float hw = width * 0.5f, hl = length * 0.5f;
        V3 l0 = center + V3{-hw, 0, -hl}, r0 = center + V3{hw, 0, -hl}, t0 = center + V3{0, height, -hl};
        V3 l1 = center + V3{-hw, 0, hl}, r1 = center + V3{hw, 0, hl}, t1 = center + V3{0, height, hl};
        // Each slope's direction turned by a right angle. The garage roof, 2.6 wide and 0.35 high,
        // gets about (-0.26, 0.97, 0) on the left. No face is made for the underside.
        V3 nl = Normalize({-height, hw, 0}), nr = Normalize({height, hw, 0});
        Quad(l0, t0, t1, l1, nl, paint);
        Quad(r0, t0, t1, r1, nr, paint);
        for (float s : {-1.f, 1.f}) {
            V3 n{0, 0, s};
            V3 a = s < 0 ? l0 : l1, b = s < 0 ? r0 : r1, c = s < 0 ? t0 : t1;
            Triangle(Vertex(a, n, paint), Vertex(b, n, paint), Vertex(c, n, paint), n);
        }
    }

    // Returns a copy, which stays good when later vertices make the vector move its storage.
    V3 Pos(std::uint32_t i) const {
        const float* p = mesh.vertices[i].position;
        return {p[0], p[1], p[2]};
    }

    MeshData Finish() {
        if (!mesh.vertices.empty()) {
            // Starts from a real vertex, since starting from zero would stretch the bounds to the
            // origin. An empty mesh leaves them as MeshData set them.
            for (int a = 0; a < 3; ++a) mesh.min[a] = mesh.max[a] = mesh.vertices[0].position[a];
            for (auto& v : mesh.vertices)
                for (int a = 0; a < 3; ++a) {
                    mesh.min[a] = std::min(mesh.min[a], v.position[a]);
                    mesh.max[a] = std::max(mesh.max[a], v.position[a]);
                }
        }
        // A member is not moved by a plain return, so without std::move both arrays would be
        // copied.
        return std::move(mesh);
    }
};

// `shade` may exceed 1 for a lighter surface, as the vehicles' waist band does with 1.12.
Paint Tinted(float shade = 1, Part part = Part::Fixed) { return {{shade, shade, shade}, 1, part}; }
Paint Fixed(Srgb c, Part part = Part::Fixed) { return {c, 0, part}; }

// The length runs along z with the front at +z, where the pale lights are; the red ones are at -z.
// Everything is derived from the footprint, so a change in VehicleFootprint carries through to
// cabin, axles and lights.
void BuildVehicle(Builder& b, MeshKind kind, const MeshColors& colors) {
    VehicleSize size = VehicleFootprint(kind);
    float w = size.width, l = size.length;
    const float ground = -1.0f;
    const float wheelR = kind == MeshKind::Bus ? 0.27f : 0.24f;
    // Slightly below the top of the hubs' axle line would look bare, so the body starts at 0.9 of
    // the wheel radius: -0.784 for a car, hiding the upper part of the wheels.
    const float chassisBottom = ground + wheelR * 0.9f;
    const float chassisTop = kVehicleHoodTop;
    // Lower body, with a lighter band along the waist.
    b.BevelBox({0, (chassisBottom + chassisTop) * 0.5f, 0}, {w, chassisTop - chassisBottom, l}, 0.12f, Tinted());
    // A little larger than the body, so its sides stand clear of the body's instead of sharing a
    // plane and flickering.
    b.BevelBox({0, chassisTop - 0.02f, 0}, {w * 1.01f, 0.06f, l * 1.005f}, 0.02f, Tinted(1.12f));
    // The cabin: pillars in the body colour around glass, open at the top so
    // that seated passengers show once the roof comes off.
    float cw = w * 0.9f, cl = l * 0.8f;
    float cabinBottom = chassisTop, cabinTop = kVehicleRoofTop - 0.1f;
    float ch = cabinTop - cabinBottom, cy = (cabinTop + cabinBottom) * 0.5f;
    const float wall = 0.05f;
    Paint glass = Fixed(colors.glass);
    // Moved in by half its thickness, so the outer face lies on the cabin's edge. The panes are
    // 0.1 shorter than the cabin and end in the middle of the corner posts, leaving no gap.
    b.BevelBox({-(cw - wall) * 0.5f, cy, 0}, {wall, ch, cl - 0.1f}, 0, glass);
    b.BevelBox({(cw - wall) * 0.5f, cy, 0}, {wall, ch, cl - 0.1f}, 0, glass);
    b.BevelBox({0, cy, (cl - wall) * 0.5f}, {cw - 0.1f, ch, wall}, 0, glass);
    b.BevelBox({0, cy, -(cl - wall) * 0.5f}, {cw - 0.1f, ch, wall}, 0, glass);
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            b.BevelBox({sx * (cw * 0.5f - 0.05f), cy, sz * (cl * 0.5f - 0.05f)}, {0.1f, ch, 0.1f}, 0, Tinted());
    if (kind != MeshKind::Car) {
        // Window pillars along the sides of the longer kinds.
        int pillars = kind == MeshKind::Bus ? 3 : 1;
        for (int i = 1; i <= pillars; ++i) {
            // Spaces the pillars evenly between the ends: a bus has a cabin 3.2 long, so they
            // stand at -0.8, 0 and 0.8, and a van's single one is at 0.
            float z = -cl * 0.5f + cl * i / (pillars + 1);
            for (float sx : {-1.f, 1.f}) b.BevelBox({sx * (cw * 0.5f - 0.03f), cy, z}, {0.07f, ch, 0.08f}, 0, Tinted());
        }
    }
    // Seats: a darker floor inside the cabin.
    b.BevelBox({0, chassisTop + 0.01f, 0}, {cw - 0.1f, 0.03f, cl - 0.1f}, 0, Tinted(0.7f));
    // Wheels, with light hubs.
    std::vector<float> axles = {l * 0.5f - 0.42f, -(l * 0.5f - 0.42f)};
    // The bus gets a second rear axle: with length 4 the axles are at 1.58, -1.58 and -0.95.
    if (kind == MeshKind::Bus) axles.push_back(-(l * 0.5f - 1.05f));
    for (float z : axles)
        for (float sx : {-1.f, 1.f}) {
            // A centre one radius above the ground makes the wheel just touch it. The tyre sticks
            // out 0.01 past the body and the hub 0.01 past the tyre, so both stay visible.
            b.Cylinder({sx * (w * 0.5f - 0.1f), ground + wheelR, z}, wheelR, 0.22f, 0, 12, Fixed(colors.tyre));
            b.Cylinder({sx * (w * 0.5f - 0.0f), ground + wheelR, z}, wheelR * 0.5f, 0.04f, 0, 8,
                       Fixed({0.82f, 0.84f, 0.86f}));
        }
    // Lights and bumpers.
    float lightY = chassisTop - 0.22f;
    for (float sx : {-1.f, 1.f}) {
        b.BevelBox({sx * (w * 0.5f - 0.2f), lightY, l * 0.5f}, {0.2f, 0.12f, 0.04f}, 0, Fixed({1, 0.97f, 0.82f}));
        b.BevelBox({sx * (w * 0.5f - 0.2f), lightY, -l * 0.5f}, {0.2f, 0.1f, 0.04f}, 0, Fixed({0.86f, 0.2f, 0.2f}));
    }
    for (float sz : {-1.f, 1.f})
        b.BevelBox({0, chassisBottom + 0.1f, sz * (l * 0.5f + 0.01f)}, {w * 0.96f, 0.14f, 0.08f}, 0.03f,
                   Fixed({0.3f, 0.32f, 0.35f}));
}

// Stands with its feet at y = 0, left limbs at negative x. Each limb has its own Part so that it
// can be told apart from the body.
void BuildFigure(Builder& b, const MeshColors& colors) {
    const float hip = kFigureHipHeight, shoulder = kFigureShoulderHeight;
    for (float sx : {-1.f, 1.f}) {
        Part leg = sx < 0 ? Part::LeftLeg : Part::RightLeg;
        b.BevelBox({sx * 0.075f, hip * 0.5f, 0}, {0.12f, hip, 0.13f}, 0.03f, Tinted(0.72f, leg));
        Part arm = sx < 0 ? Part::LeftArm : Part::RightArm;
        b.BevelBox({sx * 0.2f, shoulder - 0.13f, 0}, {0.085f, 0.28f, 0.1f}, 0.03f, Tinted(0.88f, arm));
        // The hand carries the arm's part, or it would stay behind when the arm moves.
        b.Sphere({sx * 0.2f, shoulder - 0.28f, 0}, {0.045f, 0.045f, 0.045f}, 4, 6, Fixed(colors.skin, arm));
    }
    b.BevelBox({0, (hip + shoulder + 0.02f) * 0.5f, 0}, {0.32f, shoulder + 0.02f - hip, 0.2f}, 0.07f, Tinted());
    b.Sphere({0, shoulder + 0.16f, 0}, {0.135f, 0.135f, 0.135f}, 7, 10, Fixed(colors.skin));
}

void BuildGarage(Builder& b, const MeshColors& colors) {
    // No taller than a car, so the lot's vehicles behind it stay in sight.
    const float ground = -1.0f, wall = 1.2f, width = 2.3f, depth = 2.3f;
    b.BevelBox({0, ground + wall * 0.5f, 0}, {width, wall, depth}, 0.06f, Tinted());
    b.Gable({0, ground + wall - 0.02f, 0}, width + 0.3f, 0.35f, depth + 0.3f, Fixed(colors.garageRoof));
    // The dark inside shows as the door rolls up.
    b.Quad({-0.8f, ground + 0.02f, depth * 0.5f + 0.005f}, {0.8f, ground + 0.02f, depth * 0.5f + 0.005f},
           {0.8f, ground + kGarageDoorHeight, depth * 0.5f + 0.005f},
           {-0.8f, ground + kGarageDoorHeight, depth * 0.5f + 0.005f}, {0, 0, 1}, Fixed({0.16f, 0.15f, 0.15f}));
    Paint door = Fixed(colors.garageDoor, Part::Door);
    for (int i = 0; i < 4; ++i) {
        // Centre of each of four slats. They are 0.02 shorter than their share of the height,
        // which leaves a groove between neighbours.
        float y = ground + 0.02f + (i + 0.5f) * kGarageDoorHeight / 4;
        b.BevelBox({0, y, depth * 0.5f + 0.03f}, {1.6f, kGarageDoorHeight / 4 - 0.02f, 0.05f}, 0.015f, door);
    }
    b.BevelBox({0, ground + kGarageDoorHeight + 0.06f, depth * 0.5f + 0.04f}, {1.8f, 0.1f, 0.08f}, 0.02f, Tinted(0.8f));
}

// The origin is inside the body, with the skids reaching down to y = -0.65; the nose is at +z and
// the tail at -z.
void BuildHelicopter(Builder& b, const MeshColors& colors) {
    b.Sphere({0, 0, 0.1f}, {0.55f, 0.5f, 0.8f}, 8, 12, Tinted());
    b.Sphere({0, 0.1f, 0.45f}, {0.4f, 0.32f, 0.42f}, 6, 10, Fixed(colors.glass));
    b.BevelBox({0, 0.1f, -1.0f}, {0.16f, 0.16f, 1.3f}, 0.05f, Tinted());
    b.BevelBox({0, 0.35f, -1.6f}, {0.06f, 0.5f, 0.3f}, 0.02f, Tinted(0.85f));
    for (float sx : {-1.f, 1.f}) {
        b.BevelBox({sx * 0.4f, -0.62f, 0.1f}, {0.06f, 0.06f, 1.3f}, 0.02f, Fixed(colors.tyre));
        b.BevelBox({sx * 0.35f, -0.5f, 0.1f}, {0.04f, 0.22f, 0.04f}, 0.01f, Fixed(colors.tyre));
    }
    b.Cylinder({0, 0.55f, 0.1f}, 0.06f, 0.14f, 1, 8, Fixed(colors.tyre));
    Paint rotor = Fixed({0.25f, 0.27f, 0.3f}, Part::Rotor);
    // Two crossed bars make four blades, meeting above the mast at x = 0, z = 0.1. Only they carry
    // Part::Rotor; the mast is fixed.
    b.BevelBox({0, 0.64f, 0.1f}, {3.0f, 0.03f, 0.14f}, 0.01f, rotor);
    b.BevelBox({0, 0.64f, 0.1f}, {0.14f, 0.03f, 3.0f}, 0.01f, rotor);
}

// Spikes flying out of a centre: the bump of two vehicles.
void BuildBurst(Builder& b) {
    const int spikes = 10;
    for (int i = 0; i < spikes; ++i) {
        float a = 2 * kPi * i / spikes;
        // Long and short spikes alternate, which closes evenly only because their number is even.
        float len = (i % 2 == 0) ? 0.9f : 0.6f;
        V3 dir{std::cos(a), 0.25f, std::sin(a)};
        V3 side{-std::sin(a), 0, std::cos(a)};
        V3 tip = dir * len, l0 = side * 0.09f, r0 = side * -0.09f, up{0, 0.09f, 0};
        Paint p = Tinted(i % 2 == 0 ? 1.0f : 0.9f);
        // All three faces of a spike, the lower one too, are wound and lit as facing up. The
        // arguments may be evaluated in any order, which is harmless: each call returns the index
        // of its own vertex.
        b.Triangle(b.Vertex(l0, {0, 1, 0}, p), b.Vertex(r0, {0, 1, 0}, p), b.Vertex(tip, {0, 1, 0}, p), {0, 1, 0});
        b.Triangle(b.Vertex(up, {0, 1, 0}, p), b.Vertex(l0, {0, 1, 0}, p), b.Vertex(tip, {0, 1, 0}, p), {0, 1, 0});
        b.Triangle(b.Vertex(up, {0, 1, 0}, p), b.Vertex(r0, {0, 1, 0}, p), b.Vertex(tip, {0, 1, 0}, p), {0, 1, 0});
    }
    b.Sphere({0, 0, 0}, {0.22f, 0.22f, 0.22f}, 5, 8, Fixed({1, 1, 0.95f}));
}

// A gloved hand pointing down at what to tap; the fingertip is the origin.
void BuildHand(Builder& b) {
    // Spans y from 0 to 0.64, which puts the fingertip at the origin; the rest of the hand is
    // stacked above it.
    b.BevelBox({0, 0.32f, 0}, {0.16f, 0.64f, 0.16f}, 0.07f, Tinted());
    b.BevelBox({0.08f, 0.86f, 0.02f}, {0.5f, 0.5f, 0.26f}, 0.1f, Tinted());
    for (int i = 0; i < 3; ++i)
        b.BevelBox({0.12f + 0.12f * i, 0.6f, 0.02f}, {0.13f, 0.22f, 0.15f}, 0.06f, Tinted(0.96f));
    b.BevelBox({-0.2f, 0.82f, 0.04f}, {0.14f, 0.3f, 0.14f}, 0.06f, Tinted(0.96f));
    b.BevelBox({0.08f, 1.17f, 0.02f}, {0.54f, 0.14f, 0.3f}, 0.05f, Tinted(0.85f));
}

// A flat arrow pointing along +z, lying on the ground.
void BuildArrow(Builder& b) {
    b.BevelBox({0, 0, -0.35f}, {0.36f, 0.16f, 0.9f}, 0.05f, Tinted());
    // Matches the shaft's height of 0.16, so head and shaft are level on top and below.
    const float y0 = -0.08f, y1 = 0.08f;
    V3 tip{0, 0, 0.75f}, l{-0.6f, 0, 0.05f}, r{0.6f, 0, 0.05f};
    for (float y : {y0, y1}) {
        V3 n{0, y > 0 ? 1.f : -1.f, 0};
        Paint p = Tinted();
        b.Triangle(b.Vertex(tip + V3{0, y, 0}, n, p), b.Vertex(l + V3{0, y, 0}, n, p), b.Vertex(r + V3{0, y, 0}, n, p),
                   n);
    }
    V3 edges[3][2] = {{tip, l}, {l, r}, {r, tip}};
    for (auto& e : edges) {
        V3 d = e[1] - e[0];
        V3 n = Normalize(Cross(d, {0, 1, 0}));
        // The cross product may point inwards, so it is checked against the direction from a point
        // inside the head to the edge's middle. For the edge from l to r it gives (0, 0, 1), while
        // that direction is (0, 0, -0.23), so it is flipped to face backwards.
        if (Dot(n, (e[0] + e[1]) * 0.5f - V3{0, 0, 0.28f}) < 0) n = n * -1;
        b.Quad(e[0] + V3{0, y0, 0}, e[1] + V3{0, y0, 0}, e[1] + V3{0, y1, 0}, e[0] + V3{0, y1, 0}, n, Tinted(0.9f));
    }
}

// Scenery: a trunk under two blobs of leaves, in the instance's colour.
void BuildTree(Builder& b) {
    b.Cylinder({0, 0.45f, 0}, 0.12f, 0.9f, 1, 6, Fixed({0.45f, 0.32f, 0.22f}));
    // The trunk ends at 0.9, inside this blob, which begins at 0.67, so no gap shows.
    b.Sphere({0, 1.25f, 0}, {0.62f, 0.58f, 0.62f}, 5, 7, Tinted());
    b.Sphere({0.12f, 1.7f, -0.05f}, {0.4f, 0.38f, 0.4f}, 4, 6, Tinted(1.1f));
}

}  // namespace

// An unknown name gives Box, just as "box" does, so a caller cannot tell a misspelling by the
// result.
MeshKind MeshKindFromName(std::string_view name) {
    for (int i = 0; i < kMeshKindCount; ++i)
        if (name == MeshKindName(static_cast<MeshKind>(i))) return static_cast<MeshKind>(i);
    if (name == "quad") return MeshKind::Plane;
    if (name == "cube") return MeshKind::Box;
    return MeshKind::Box;
}

// These names are also what MeshKindFromName compares with, so a kind without a case here would
// answer to "box" and could not be found by its own name.
const char* MeshKindName(MeshKind kind) {
    switch (kind) {
        case MeshKind::Plane: return "plane";
        case MeshKind::Box: return "box";
        case MeshKind::Cylinder: return "cylinder";
        case MeshKind::Car: return "car";
        case MeshKind::Van: return "van";
        case MeshKind::Bus: return "bus";
        case MeshKind::Figure: return "figure";
        case MeshKind::Garage: return "garage";
        case MeshKind::Helicopter: return "helicopter";
        case MeshKind::Burst: return "burst";
        case MeshKind::Hand: return "hand";
        case MeshKind::Arrow: return "arrow";
        case MeshKind::Tree: return "tree";
        case MeshKind::Count: break;
    }
    return "box";
}

// Width is along x and length along z. Kinds that are not vehicles get the car's size.
VehicleSize VehicleFootprint(MeshKind kind) {
    switch (kind) {
        case MeshKind::Van: return {1.3f, 2.8f};
        case MeshKind::Bus: return {1.5f, 4.0f};
        default: return {1.2f, 2.2f};
    }
}

// Plane, box and cylinder have unit size around the origin, so an instance's scale is its size
// directly. MeshKind::Count yields an empty mesh.
MeshData BuildMesh(MeshKind kind, const MeshColors& colors) {
    Builder b;
    switch (kind) {
        case MeshKind::Plane:
            b.Quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0}, Tinted());
            break;
        case MeshKind::Box: b.BevelBox({0, 0, 0}, {1, 1, 1}, 0.06f, Tinted()); break;
        case MeshKind::Cylinder: b.Cylinder({0, 0, 0}, 0.5f, 1, 1, 20, Tinted()); break;
        case MeshKind::Car:
        case MeshKind::Van:
        case MeshKind::Bus: BuildVehicle(b, kind, colors); break;
        case MeshKind::Figure: BuildFigure(b, colors); break;
        case MeshKind::Garage: BuildGarage(b, colors); break;
        case MeshKind::Helicopter: BuildHelicopter(b, colors); break;
        case MeshKind::Burst: BuildBurst(b); break;
        case MeshKind::Hand: BuildHand(b); break;
        case MeshKind::Arrow: BuildArrow(b); break;
        case MeshKind::Tree: BuildTree(b); break;
        case MeshKind::Count: break;
    }
    return b.Finish();
}

}  // namespace clearlot::render
