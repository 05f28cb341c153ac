/*
 * Draws the 3D scene: meshes by instancing, then blended flat marks (shadows, painted bays, rings,
 * symbols) over them. Gather walks the active scene objects once per frame and sorts what it finds
 * into one instance list per mesh kind, plus marks_ for what lies on the ground and overlays_ for
 * symbols that must come out on top. The walk also notes where the lot, the bays, the road and the
 * queue are in layout_, which AddEnvironment then reads to build the scenery, so it has to run
 * after the walk. Draw uploads the finished lists and draws meshes first, marks second. Init must
 * have succeeded before either, and each Draw needs its own Gather before it.
 */
#include "render/WorldRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "engine/Services.h"
#include "game/board/ExitVolumes.h"
#include "game/board/Garage.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/feedback/EffectsManager.h"
#include "game/feedback/FeelEffects.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/screens/ScreenLayout.h"
#include "render/GlUtil.h"
#include "render/Projection.h"

namespace clearlot::render {

namespace {

// Every instanced shape carries the same per-instance inputs.
const char* const kInstanceInputs = R"GLSL(
layout(location = 5) in vec4 iModel0;
layout(location = 6) in vec4 iModel1;
layout(location = 7) in vec4 iModel2;
layout(location = 8) in vec4 iModel3;
layout(location = 9) in vec4 iColor;
layout(location = 10) in vec4 iParams;
uniform mat4 uViewProj;
)GLSL";

// Poses a shape by the part number of each vertex, so one static mesh serves every pose. Parts 1
// to 4 swing about the hip or shoulder height with opposite signs in a pair; sit = 1 cancels the
// swing and leaves a fixed bend. Parts 5 and 6 both read iParams.w, as a door opening from 0 to 1
// or as an angle in radians. With w = 1 the door keeps a tenth of its height under DOORTOP. The
// 1e-8 floor keeps an object scaled to zero from dividing by zero.
const char* const kLitVertex = R"GLSL(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in float aTint;
layout(location = 4) in float aPart;
out vec3 vNormal;
out vec3 vColor;
out vec3 vWorld;
mat3 rotX(float a) { float c = cos(a), s = sin(a); return mat3(1.0, 0.0, 0.0, 0.0, c, s, 0.0, -s, c); }
mat3 rotY(float a) { float c = cos(a), s = sin(a); return mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c); }
void main() {
    vec3 p = aPos;
    vec3 n = aNormal;
    int part = int(aPart + 0.5);
    float walkPhase = iParams.x, walk = iParams.y, sit = iParams.z;
    if (part == 1 || part == 2) {
        float side = part == 1 ? 1.0 : -1.0;
        mat3 m = rotX(side * sin(walkPhase) * 0.65 * walk * (1.0 - sit) - 1.45 * sit);
        vec3 pivot = vec3(0.0, HIP, 0.0);
        p = m * (p - pivot) + pivot;
        n = m * n;
    } else if (part == 3 || part == 4) {
        float side = part == 3 ? -1.0 : 1.0;
        mat3 m = rotX(side * sin(walkPhase) * 0.55 * walk * (1.0 - sit) - 0.6 * sit);
        vec3 pivot = vec3(0.0, SHOULDER, 0.0);
        p = m * (p - pivot) + pivot;
        n = m * n;
    } else if (part == 5) {
        // The door rolls up into its top edge.
        float top = DOORTOP;
        p.y = top - (top - p.y) * (1.0 - 0.9 * iParams.w);
    } else if (part == 6) {
        mat3 m = rotY(iParams.w);
        vec3 pivot = vec3(0.0, 0.0, 0.1);
        p = m * (p - pivot) + pivot;
        n = m * n;
    }
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(p, 1.0);
    vWorld = world.xyz;
    // Exact for rotation times scale, the placements scene objects have, and
    // far cheaper per vertex than inverting the matrix.
    vec3 scale2 = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz), dot(iModel2.xyz, iModel2.xyz));
    vNormal = mat3(model) * (n / max(scale2, vec3(1e-8)));
    vColor = mix(aColor, iColor.rgb * aColor, aTint);
    gl_Position = uViewProj * world;
}
)GLSL";

// Culling is off in Draw, so both sides of a face can show; the normal is turned over on back
// faces to light them as if they faced the viewer. uLight points toward the light and must be of
// length one. Fog blends from none at uFogRange.x to full at uFogRange.y: with Draw's 55 and 160,
// a point 107.5 units away is half fogged.
const char* const kLitFragment = R"GLSL(
in vec3 vNormal;
in vec3 vColor;
in vec3 vWorld;
uniform vec3 uLight;
uniform vec3 uCamera;
uniform vec3 uFog;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float diffuse = max(dot(n, uLight), 0.0);
    // Sky light from above, a little bounce from the ground below.
    float hemi = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(vec3(0.50, 0.49, 0.47), vec3(0.60, 0.62, 0.66), hemi);
    vec3 view = normalize(uCamera - vWorld);
    float spec = pow(max(dot(reflect(-uLight, n), view), 0.0), 28.0) * 0.14;
    float rim = pow(1.0 - max(dot(n, view), 0.0), 3.0) * 0.08;
    vec3 color = vColor * (ambient + 0.46 * diffuse) + vec3(spec + rim);
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(uCamera - vWorld));
    fragColor = vec4(mix(color, uFog, fog), 1.0);
}
)GLSL";

const char* const kMarkVertex = R"GLSL(
layout(location = 0) in vec2 aCorner;
out vec2 vUnit;
out vec2 vLocal;
out vec2 vHalf;
out vec4 vColor;
flat out int vKind;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vUnit = aCorner;
    vHalf = iParams.zw;
    vLocal = aCorner * iParams.zw;
    vColor = iColor;
    vKind = int(iParams.x + 0.5);
    gl_Position = uViewProj * (model * vec4(aCorner.x, 0.0, aCorner.y, 1.0));
}
)GLSL";

// Kinds 7 (a painted outline), 9 (a soft shadow) and 12 (a filled bay) are
// measured in world units, so they keep their line widths on any rectangle.
// They are most of the marks' pixels and have a program without the symbols.
const char* const kMarkFragment = R"GLSL(
in vec2 vLocal;
in vec2 vHalf;
in vec4 vColor;
flat in int vKind;
out vec4 fragColor;
void main() {
    float alpha;
    if (vKind == 9) {
        float m = min(vHalf.x, vHalf.y);
        float d = sdRoundBox(vLocal, vHalf * 0.8, m * 0.7);
        alpha = 1.0 - smoothstep(-m * 0.35, m * 0.3, d);
    } else {
        float d = sdRoundBox(vLocal, vHalf - vec2(0.04), 0.18);
        if (vKind == 7) d = abs(d + 0.06) - 0.06;
        alpha = coverage(d);
    }
    if (alpha <= 0.002) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)GLSL";

// Works on the unit quad alone, so a symbol grows and shrinks with its model matrix, and the half
// sizes in iParams.zw have no effect on it. That is why some callers pass 1, 1 there for a symbol
// of another size.
const char* const kMarkSymbolFragment = R"GLSL(
in vec2 vUnit;
in vec4 vColor;
flat in int vKind;
out vec4 fragColor;
void main() {
    float alpha = coverage(symbolDistance(vUnit, vKind));
    if (alpha <= 0.002) discard;
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)GLSL";

// Hands the shader the pivot heights from the mesh constants, so the joints stay where the figure
// and the garage door are built. The %.4f format matters: a height of 1 comes out as 1.0000, a
// float literal, and GLSL ES does not turn integers into floats by itself.
std::string Defines() {
    char buf[256];
    std::snprintf(buf, sizeof buf, "#define HIP %.4f\n#define SHOULDER %.4f\n#define DOORTOP %.4f\n",
                  static_cast<double>(kFigureHipHeight), static_cast<double>(kFigureShoulderHeight),
                  static_cast<double>(-1.0f + 0.02f + kGarageDoorHeight));
    return buf;
}

glm::vec3 G(Vec3 v) { return {v.x, v.y, v.z}; }

// Reads the world matrix off the object by transforming the origin and the tips of the three axes;
// each column is a tip minus the origin. An object at x = 5 with scale 2 sends (1, 0, 0) to x = 7,
// which gives the first column (2, 0, 0). Scale and parents are included this way.
glm::mat4 ModelOf(const SceneObject& o) {
    glm::vec3 p = G(o.TransformPoint({0, 0, 0}));
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(G(o.TransformPoint({1, 0, 0})) - p, 0);
    m[1] = glm::vec4(G(o.TransformPoint({0, 1, 0})) - p, 0);
    m[2] = glm::vec4(G(o.TransformPoint({0, 0, 1})) - p, 0);
    m[3] = glm::vec4(p, 1);
    return m;
}

// Copies the matrix column by column, the order in which iModel0 to iModel3 read it. The meaning
// of params depends on the list the instance goes into: the pose for meshes, the kind and half
// sizes for marks.
Instance MakeInstance(const glm::mat4& model, Srgb color, float alpha = 1, glm::vec4 params = glm::vec4(0.0f)) {
    Instance in{};
    std::memcpy(in.model, glm::value_ptr(model), sizeof in.model);
    in.color[0] = color.r, in.color[1] = color.g, in.color[2] = color.b, in.color[3] = alpha;
    in.params[0] = params.x, in.params[1] = params.y, in.params[2] = params.z, in.params[3] = params.w;
    return in;
}

// A stable per-object number, so that passengers do not walk in step.
Srgb Shade(Srgb c, float f) { return {c.r * f, c.g * f, c.b * f}; }

}  // namespace

// Needs the GL context that made these objects to be current still. Zero handles are skipped, and
// a mesh's three buffers are made together in Init, so its vbo stands for all of them.
WorldRenderer::~WorldRenderer() {
    for (GpuMesh& m : meshes_) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        GLuint buffers[3] = {m.vbo, m.ibo, m.instanceVbo};
        if (m.vbo) glDeleteBuffers(3, buffers);
    }
    if (markVao_) glDeleteVertexArrays(1, &markVao_);
    GLuint buffers[2] = {markVbo_, markInstanceVbo_};
    if (markVbo_) glDeleteBuffers(2, buffers);
    if (litProgram_) glDeleteProgram(litProgram_);
    for (GLuint p : markPrograms_)
        if (p) glDeleteProgram(p);
}

// Points the six vec4 inputs of an instance (four matrix columns, colour, params) at the buffer,
// starting from the given instance. The settings are recorded in whichever vertex array is bound,
// so the caller must bind the right one first. The fields of Instance must stay packed floats in
// that order.
void WorldRenderer::SetUpInstanceAttributes(GLuint instanceVbo, GLuint first, std::size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(first + i);
        // Each input is 16 bytes on from the one before. With 96 bytes to an instance, the colour
        // (i = 4) of a run that starts at instance 3 is at 3 * 96 + 64 = 352.
        std::size_t offset = firstInstance * sizeof(Instance) + i * 4 * sizeof(float);
        glVertexAttribPointer(first + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(offset)));
        // Moves on once per instance instead of once per vertex.
        glVertexAttribDivisor(first + i, 1);
    }
}

// Cuts the marks into stretches drawn by one program. Marks are blended and write no depth, so
// their order in the list decides which lies on top; sorting them by program instead would save
// calls but change the picture.
std::vector<DrawRun> MarkRuns(const std::vector<Instance>& marks) {
    return SplitRuns(marks.size(), [&](std::size_t i) {
        auto kind = static_cast<Symbol>(static_cast<int>(marks[i].params[0] + 0.5f));
        // These are the kinds kMarkFragment knows how to draw. A symbol sent there would come out
        // as a filled box, so a new box kind has to be added both here and in that shader.
        bool box = kind == Symbol::SlotFrame || kind == Symbol::SoftDisc || kind == Symbol::Bay;
        return box ? WorldRenderer::kBoxMarkProgram : WorldRenderer::kSymbolMarkProgram;
    });
}

// Builds the programs first and stops at the first that fails, before any mesh or buffer is made.
// A GL context must be current.
bool WorldRenderer::Init(bool es, const Palette& palette, std::string* error) {
    es_ = es;
    UsePalette(palette);
    litProgram_ = BuildProgram("lit", es, Defines() + kInstanceInputs + kLitVertex, kLitFragment, error);
    if (!litProgram_) return false;
    const std::string markVertex = std::string(kInstanceInputs) + kMarkVertex;
    markPrograms_[kBoxMarkProgram] =
        BuildProgram("marks", es, markVertex, std::string(kBoxGlsl) + kMarkFragment, error);
    if (!markPrograms_[kBoxMarkProgram]) return false;
    // Only this program carries the symbol shapes; the vertex stage is shared, so both take the
    // same instance data.
    markPrograms_[kSymbolMarkProgram] =
        BuildProgram("mark symbols", es, markVertex, std::string(kBoxGlsl) + kSymbolGlsl + kMarkSymbolFragment, error);
    if (!markPrograms_[kSymbolMarkProgram]) return false;
    // Looked up once, as the locations stay fixed for a linked program.
    litViewProj_ = glGetUniformLocation(litProgram_, "uViewProj");
    litLight_ = glGetUniformLocation(litProgram_, "uLight");
    litCamera_ = glGetUniformLocation(litProgram_, "uCamera");
    litFog_ = glGetUniformLocation(litProgram_, "uFog");
    litFogRange_ = glGetUniformLocation(litProgram_, "uFogRange");
    for (int i = 0; i < 2; ++i) markViewProj_[i] = glGetUniformLocation(markPrograms_[i], "uViewProj");

    // These colours go into the static vertex data, unlike the palette lookups in Gather and Draw,
    // which are made anew each frame. The values already in MeshColors stand in for names the
    // palette lacks.
    MeshColors colors;
    colors.glass = palette.Named("Glass", colors.glass);
    colors.tyre = palette.Named("Tyre", colors.tyre);
    colors.skin = palette.Named("Skin", colors.skin);
    colors.garageRoof = palette.Named("GarageRoof", colors.garageRoof);
    colors.garageDoor = palette.Named("GarageDoor", colors.garageDoor);
    // One vertex array per mesh kind, indexed by the kind's number like instances_, so Draw can
    // pair the two by index.
    for (int k = 0; k < kMeshKindCount; ++k) {
        MeshData data = BuildMesh(static_cast<MeshKind>(k), colors);
        GpuMesh& m = meshes_[k];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glGenBuffers(1, &m.instanceVbo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        auto attr = [](GLuint loc, GLint n, std::size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(offset)));
        };
        // Locations 0 to 4 must match the inputs of kLitVertex; the per-instance inputs follow
        // from 5.
        attr(0, 3, offsetof(MeshVertex, position));
        attr(1, 3, offsetof(MeshVertex, normal));
        attr(2, 3, offsetof(MeshVertex, color));
        attr(3, 1, offsetof(MeshVertex, tint));
        attr(4, 1, offsetof(MeshVertex, part));
        // The vertex array remembers this binding, so it has to be made while m.vao is bound. Draw
        // binds only the vertex array and relies on the indices coming with it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        // The instance buffer has no storage yet. Only the buffer and its layout are recorded
        // here; Draw fills it before use.
        SetUpInstanceAttributes(m.instanceVbo, 5);
        glBindVertexArray(0);
    }
    // In order around the square, as Draw uses them as a triangle fan of four.
    const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &markVao_);
    glGenBuffers(1, &markVbo_);
    glGenBuffers(1, &markInstanceVbo_);
    glBindVertexArray(markVao_);
    glBindBuffer(GL_ARRAY_BUFFER, markVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    SetUpInstanceAttributes(markInstanceVbo_, 5);
    glBindVertexArray(0);
    return true;
}

// Returns the value of now from the first call for this object and event, and keeps returning it
// after that: first asked at 12.0, it still answers 12.0 at 12.3. The value need not be a time;
// PoseFigure stores a walk phase this way. Gather removes entries whose object is gone.
double WorldRenderer::Since(std::map<const SceneObject*, Timed>& table, SceneObject& o, std::size_t seen, double now) {
    // A new object, or a new event on a known one, starts its clock now.
    auto it = table.find(&o);
    // The address alone is not enough, since a new object can be given the address of a destroyed
    // one. The handle tells the two apart, and seen tells a new event from the old.
    if (it != table.end() && it->second.object.get() == &o && it->second.seen == seen) return it->second.since;
    table[&o] = Timed{Handle<SceneObject>(&o), now, seen};
    return now;
}

// For the box kinds the half sizes must be the lengths of the model's x and z axes, because the
// shader measures its edges with them. Marks added here are drawn before all of overlays_.
void WorldRenderer::AddMark(const glm::mat4& model, Srgb color, float alpha, Symbol symbol, float halfWidth,
                            float halfDepth) {
    marks_.push_back(
        MakeInstance(model, color, alpha, {static_cast<float>(static_cast<int>(symbol)), 0, halfWidth, halfDepth}));
}

// Puts a disc and then a symbol in overlays_. The order matters: neither writes depth, so the
// later one covers the earlier.
void WorldRenderer::AddBadge(const glm::vec3& at, float size, Symbol symbol) {
    // Faces the camera, so it reads the same wherever the passenger stands.
    auto model = [&](float s) {
        // The quad lies in its model's x and z axes, so the camera's up goes in the third column,
        // and the second faces back at the viewer.
        glm::mat4 m(1.0f);
        m[0] = glm::vec4(cameraRight_ * s, 0);
        m[1] = glm::vec4(-cameraForward_, 0);
        m[2] = glm::vec4(cameraUp_ * s, 0);
        m[3] = glm::vec4(at, 1);
        return m;
    };
    // Only the matrix is replaced below; the params may keep the smaller size because the symbol
    // program ignores it. At size 1 the visible disc has a radius of 0.72 * 1.32, about 0.95,
    // around a symbol quad of half size 0.78.
    Instance disc = MakeInstance(model(size), palette_->Named("Panel", {1, 1, 1}), 0.95f,
                                 {static_cast<float>(static_cast<int>(Symbol::Circle)), 0, size, size});
    // A circle fills 0.72 of the quad; the disc is drawn larger to frame the symbol.
    std::memcpy(disc.model, glm::value_ptr(model(size * 1.32f)), sizeof disc.model);
    overlays_.push_back(disc);
    overlays_.push_back(MakeInstance(model(size * 0.78f), palette_->Named("Symbol", {0.13f, 0.14f, 0.16f}), 1,
                                     {static_cast<float>(static_cast<int>(symbol)), 0, size, size}));
}

// The directions are brought to length one before the half sizes go on, so the object's own scale
// does not count twice. Neither may be zero. The centre should already be lifted a little off the
// ground.
void WorldRenderer::AddShadow(const glm::vec3& center, const glm::vec3& right, const glm::vec3& forward,
                              float halfWidth, float halfDepth, float alpha) {
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(glm::normalize(right) * halfWidth, 0);
    m[1] = glm::vec4(0, 1, 0, 0);
    m[2] = glm::vec4(glm::normalize(forward) * halfDepth, 0);
    m[3] = glm::vec4(center, 1);
    AddMark(m, {0.08f, 0.1f, 0.14f}, alpha, Symbol::SoftDisc, halfWidth, halfDepth);
}

// The corners may come in either order. The plane mesh is scaled by the full width and depth, not
// by half of them as a mark is.
void WorldRenderer::AddPlane(float x0, float z0, float x1, float z1, float y, Srgb color) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {(x0 + x1) * 0.5f, y, (z0 + z1) * 0.5f});
    m = glm::scale(m, {std::fabs(x1 - x0), 1, std::fabs(z1 - z0)});
    instances_[static_cast<int>(MeshKind::Plane)].push_back(MakeInstance(m, color));
}

// The size is the full length of each edge, so a box that stands on the ground needs its centre at
// half its height.
void WorldRenderer::AddBox(const glm::vec3& center, const glm::vec3& size, Srgb color) {
    glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), center), size);
    instances_[static_cast<int>(MeshKind::Box)].push_back(MakeInstance(m, color));
}

// The passengers who have yet to walk out all stand on the spawn point; drawn
// there they are one blob. Each gets its own place in a small crowd beyond
// the point, kept by its place in the queue so nobody hops as others leave,
// and eases back onto its true path over its first steps away.
void WorldRenderer::GatherCrowd() {
    // The map and the set filled here are read by PoseFigure, so this has to run before the
    // objects are walked. The offsets move only the drawing; the passengers' own positions are not
    // touched.
    crowd_.clear();
    queued_.clear();
    PlayerManager* pm = PlayerManager::instance.get();
    // Without a manager there is no queue to belong to, and PoseFigure then gives a badge to any
    // standing figure that has a play colour.
    haveQueue_ = pm != nullptr;
    if (!pm) return;
    // A passenger on its way into a vehicle has left the queue: its badge
    // would only sit on the vehicle's own.
    for (const auto& p : pm->activePlayerList)
        if (p) queued_.insert(&p->object());
    if (!pm->spawnPoint) return;
    const glm::vec3 spawn = G(pm->spawnPoint->position());
    // The crowd grows away from the middle of the queue's path, along the ground. If the spawn
    // point and that middle coincide there is no such direction, and normalising would divide by
    // zero, so +z is used.
    glm::vec3 away = spawn - G(pm->midPoint);
    away.y = 0;
    away = glm::dot(away, away) > 1e-6f ? glm::normalize(away) : glm::vec3(0, 0, 1);
    const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), away));
    constexpr float kFade = 2.0f;  // world units walked before a passenger is back on its path
    constexpr int kAbreast = 3;
    // The index of the queue's last place. With no places at all it is 0, so the first passenger
    // is the one left unshifted.
    const std::size_t tail = pm->allPoints.empty() ? 0 : pm->allPoints.size() - 1;
    for (std::size_t i = 0; i < pm->activePlayerList.size(); ++i) {
        // The passenger whose own place is the spawn point stands on it.
        if (i == tail) continue;
        const Player* p = pm->activePlayerList[i].get();
        if (!p) continue;
        glm::vec3 off = G(p->object().position()) - spawn;
        off.y = 0;
        // Falls from 1 at the spawn point to 0 at kFade. Half a unit away the weight is 1 - 0.5 /
        // 2 = 0.75; from 2 units on there is no entry and the figure is drawn where it really is.
        float weight = 1.0f - std::sqrt(glm::dot(off, off)) / kFade;
        if (weight <= 0) continue;
        // Three to a row, with odd rows moved a quarter unit so that heads show between heads.
        // Passenger 4 is in row 1, column 1: 0.6 + 0.55 = 1.15 back and 0 + 0.25 to the side.
        int row = static_cast<int>(i) / kAbreast, col = static_cast<int>(i) % kAbreast;
        float across = (static_cast<float>(col) - 1.0f) * 0.5f + (row % 2 ? 0.25f : 0.0f);
        crowd_[&p->object()] = (away * (0.6f + static_cast<float>(row) * 0.55f) + side * across) * weight;
    }
}

// A mark lying flat at `at`, `size` across, whose top points up the screen.
glm::mat4 WorldRenderer::UprightOnGround(const glm::vec3& at, float size) const {
    // The camera's forward direction with its vertical part taken out is what points up the screen
    // along the ground.
    const glm::vec3 up(0, 1, 0);
    glm::vec3 screenUp = cameraForward_ - up * glm::dot(cameraForward_, up);
    // A camera looking straight down has nothing left after that, so its own up direction serves
    // instead.
    if (glm::dot(screenUp, screenUp) < 1e-6f) screenUp = cameraUp_;
    screenUp = glm::normalize(screenUp);
    glm::mat4 m(1.0f);
    // In this left-handed world, up cross screen-up gives screen-right: (0, 1, 0) cross (0, 0, 1)
    // is (1, 0, 0). With the factors swapped the symbol would be mirrored.
    m[0] = glm::vec4(glm::normalize(glm::cross(up, screenUp)) * size, 0);
    m[1] = glm::vec4(up, 0);
    m[2] = glm::vec4(screenUp * size, 0);
    m[3] = glm::vec4(at, 1);
    return m;
}

// Seen from above a garage is mostly roof: a house front with a roll-up door
// on the roof says what it is, upright on screen, and a paved apron before
// the door shows which way its vehicles come out.
void WorldRenderer::AddGarageMarks(const SceneObject& garage) {
    // The apron turns with the garage and lies at local height -1, its bottom, lifted by 0.006 to
    // clear the ground. Its axes have the same 0.95 and 0.55 that go to AddMark as half sizes.
    glm::mat4 apron(1.0f);
    apron[0] = glm::vec4(G(garage.right()) * 0.95f, 0);
    apron[1] = glm::vec4(0, 1, 0, 0);
    apron[2] = glm::vec4(G(garage.forward()) * 0.55f, 0);
    apron[3] = glm::vec4(G(garage.TransformPoint({0, -1, 1.75f})) + glm::vec3(0, 0.006f, 0), 1);
    AddMark(apron, palette_->Named("GarageApron", {0.78f, 0.77f, 0.74f}), 0.9f, Symbol::Bay, 0.95f, 0.55f);

    const float s = 0.62f;
    // On the roof's ridge, a little towards the screen's bottom, where the count does not sit.
    glm::mat4 m = UprightOnGround(G(garage.TransformPoint({0, 0.58f, 0})), s);
    // The third column has length s, so dividing by s makes this a move of exactly 0.45 world
    // units, whatever size the symbol is given.
    m[3] -= glm::vec4(glm::vec3(m[2]) * (0.45f / s), 0);
    overlays_.push_back(
        MakeInstance(m, {1, 1, 1}, 0.95f, {static_cast<float>(static_cast<int>(Symbol::GarageFront)), 0, s, s}));
}

// Tells whether a passenger standing at this point shows wholly inside the board's rectangle, in
// screen points. With no rectangle known, everyone counts as on board and is drawn. It reads the
// view and screen size that Gather stores before the walk.
bool WorldRenderer::OnBoard(const glm::vec3& feet) const {
    if (board_.w <= 0 || board_.h <= 0) return true;
    auto inside = [&](glm::vec3 world) {
        glm::vec3 s = ProjectToScreen(view_, world, screenWidthPoints_, screenHeightPoints_);
        // A point behind the camera can still project to coordinates inside the rectangle, so its
        // depth is tested too.
        return s.z > 0 && s.x >= board_.x && s.x <= board_.x + board_.w && s.y >= board_.y &&
               s.y <= board_.y + board_.h;
    };
    // The whole figure and the whole badge over it, disc edges included.
    Badge badge = PassengerBadge(view_, feet + glm::vec3(0, kStandingFigureHeight, 0), screenHeightPoints_);
    // The badge's lower edge needs no test, since it lies between the feet and the points checked
    // here.
    float r = badge.size * kBadgeDiscScale;
    return inside(feet - view_.right * 0.3f) && inside(feet + view_.right * 0.3f) &&
           inside(badge.centre + view_.up * r) && inside(badge.centre - view_.right * r) &&
           inside(badge.centre + view_.right * r);
}

// Rebuilds everything Draw needs from the current state of the game. The steps depend on each
// other: view and board first, as the figures are tested against them, then the crowd, the walk
// over the objects, and last the scenery and bursts.
void WorldRenderer::Gather(Engine& engine, int pixelWidth, int pixelHeight, bool colorAid) {
    ++frame_;
    for (auto& list : instances_) list.clear();
    marks_.clear();
    overlays_.clear();
    // Starts empty each frame, so scenery for an object that has gone or been switched off goes
    // with it.
    layout_ = Layout{};
    gameTime_ = engine.clock().gameTime;
    realTime_ = engine.clock().realTime;
    feel_ = &engine.services().stores.Get<FeelEffects>();

    // A minimised window can have no height; the aspect then falls back to 1 instead of dividing
    // by zero.
    float aspect = pixelHeight > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight) : 1.0f;
    View view = ViewFor(engine, aspect);
    cameraPos_ = view.position;
    cameraRight_ = view.right;
    cameraUp_ = view.up;
    cameraForward_ = view.forward;
    viewProj_ = view.viewProj;
    view_ = view;
    // If the engine has no screen size, one point is taken as one pixel.
    screenHeightPoints_ = static_cast<float>(engine.screenHeight() > 0 ? engine.screenHeight() : pixelHeight);
    screenWidthPoints_ = static_cast<float>(engine.screenWidth() > 0 ? engine.screenWidth() : pixelWidth);
    board_ = {};
    if (BoardLayout* layout = BoardLayout::Find(engine)) board_ = layout->BoardRect();

    GatherCrowd();
    // An explicit stack gives a depth-first walk. An inactive object is never pushed, so nothing
    // below it is visited either.
    std::vector<SceneObject*> stack;
    for (SceneObject* root : engine.RootObjects()) {
        if (!root->activeSelf()) continue;
        stack.push_back(root);
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            GatherObject(engine, *o, colorAid);
            // Pushed last to first, so they are popped first to last and marks are added in the
            // children's own order.
            const auto& kids = o->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                if ((*it)->activeSelf()) stack.push_back(*it);
        }
    }
    // The road and the queue's ends, from the managers that use them.
    if (VehicleController* vc = VehicleController::instance.get(); vc && vc->Road)
        layout_.hasRoad = true, layout_.roadZ = vc->Road->position().z;
    if (PlayerManager* pm = PlayerManager::instance.get()) {
        if (pm->pickPoint) layout_.hasPick = true, layout_.pick = G(pm->pickPoint->position());
        if (pm->spawnPoint) layout_.hasSpawn = true, layout_.spawn = G(pm->spawnPoint->position());
        if (!pm->allPoints.empty()) {
            // The head of the queue, ringed on the pavement: the passenger who boards next stands there.
            glm::vec3 head = G(pm->allPoints.front());
            // The second column stays (0, 1, 0) from the identity; the other two carry the ring's
            // half size, the same 0.62 passed to AddMark.
            glm::mat4 m(1.0f);
            m[0] = glm::vec4(0.62f, 0, 0, 0);
            m[2] = glm::vec4(0, 0, 0.62f, 0);
            m[3] = glm::vec4(head.x, 0.016f, head.z, 1);
            AddMark(m, palette_->Named("QueueHead", {1.0f, 0.78f, 0.24f}), 1, Symbol::Ring, 0.62f, 0.62f);
        }
    }
    // Needs the edges, bays, road and queue ends that were collected above.
    AddEnvironment();
    AddBursts();

    // Forget effects whose objects are gone.
    for (auto* table : {&doorOpened_, &burstBorn_, &walkPhase_})
        for (auto it = table->begin(); it != table->end();) it = it->second.object ? std::next(it) : table->erase(it);
}

void WorldRenderer::GatherObject(Engine& engine, SceneObject& o, bool colorAid) {
    (void)engine;
    // Done for any visited object, with or without a renderer, since an exit volume may have
    // nothing to draw.
    NoteExitVolume(o);
    // Worked out once per object and shared by its renderers, so they move together.
    const Shaking shaking = ShakingOf(o);
    for (auto& c : o.components()) {
        auto* r = dynamic_cast<Renderer*>(c.get());
        if (!r || !r->enabled()) continue;
        GatherRenderer(o, *r, shaking, colorAid);
    }
}

// The exit volumes around the lot mark the lot's edges for the scenery.
void WorldRenderer::NoteExitVolume(const SceneObject& o) {
    // If several volumes of one kind are met, the last one visited sets the edge.
    switch (ExitVolumeOf(o)) {
        case ExitVolume::Side: {
            float x = o.position().x;
            // The lot is taken to straddle x = 0: a side volume at negative x is the left edge,
            // any other the right.
            if (x < 0) layout_.hasBorderLeft = true, layout_.borderLeft = x;
            else layout_.hasBorderRight = true, layout_.borderRight = x;
            break;
        }
        case ExitVolume::Far: layout_.hasUp = true, layout_.up = o.position().z; break;
        case ExitVolume::RoadSide: layout_.hasDown = true, layout_.down = o.position().z; break;
        case ExitVolume::None: break;
    }
}

// A shaking object (or one inside it) is drawn moved side to side, and a
// flashing one lit up; its placement in the game stays where it is.
WorldRenderer::Shaking WorldRenderer::ShakingOf(const SceneObject& o) const {
    // Searches the object and up to three levels above it, and the nearest one that shakes wins.
    // The direction is that object's right axis, not the part's own, so a wheel or roof turned
    // another way still moves along with the whole.
    Shaking shaking;
    if (!feel_ || feel_->shakes().empty()) return shaking;
    std::optional<FeelEffects::ShakeNow> shake;
    const SceneObject* a = &o;
    for (int depth = 0; a && depth < 4 && !shake; ++depth, a = a->parent())
        if ((shake = feel_->ShakeOf(a, gameTime_))) shaking.side = G(a->right());
    if (shake) shaking.on = true, shaking.offset = shake->offset, shaking.flash = shake->flash;
    return shaking;
}

// Turns one renderer into an instance, after the adjustments its mesh kind needs. Returning early
// means no mesh is drawn: a bay painted as marks, a passenger off the board or a burst that is
// over.
void WorldRenderer::GatherRenderer(SceneObject& o, const Renderer& r, const Shaking& shaking, bool colorAid) {
    MeshKind kind = MeshKindFromName(r.mesh);
    Srgb color = palette_->Color(r.material);
    glm::mat4 model = ModelOf(o);
    if (shaking.on) {
        // Multiplied on the left, the shift is in world units and is not affected by the object's
        // scale or turn.
        model = glm::translate(glm::mat4(1.0f), shaking.side * shaking.offset) * model;
        if (shaking.flash > 0) {
            Srgb f = palette_->Named("Flash", {1.0f, 0.96f, 0.86f});
            // Even a full flash goes only 65% of the way, so the object's colour still shows. At
            // half strength k is 0.325, and a red of 0.2 moves toward 1.0 to 0.46.
            float k = 0.65f * shaking.flash;
            color = {color.r + (f.r - color.r) * k, color.g + (f.g - color.g) * k, color.b + (f.b - color.b) * k};
        }
    }
    glm::vec4 params(0.0f);
    switch (kind) {
        case MeshKind::Plane:
            if (AddSlotMarks(o, r, model, color)) return;
            break;
        case MeshKind::Box:
            if (r.material == "Roof") {
                // A roof takes its vehicle's colour, lightened.
                const Vehicle* vehicle = o.parent() ? o.parent()->GetComponent<Vehicle>() : nullptr;
                const Renderer* body = vehicle ? vehicle->body() : nullptr;
                // The colour comes from the body's material, so the roof follows the body without
                // one of its own; a body that has no play colour leaves the roof as it is.
                if (body && Palette::PlayColorOf(body->material)) color = RoofColor(palette_->Color(body->material));
            }
            break;
        case MeshKind::Car:
        case MeshKind::Van:
        case MeshKind::Bus: AddVehicleMarks(o, r, kind, color, colorAid); break;
        case MeshKind::Figure:
            // A waiting passenger beyond the board's edge is not drawn.
            if (!PoseFigure(o, r, model, params, colorAid)) return;
            break;
        case MeshKind::Garage: PoseGarage(o, r, color, params); break;
        case MeshKind::Helicopter: {
            const Animator* anim = o.GetComponent<Animator>();
            bool hovering = anim && anim->GetBool("Howering");
            // Keeping the angle within one turn stops the float from losing precision as the clock
            // grows. 28 radians a second is about 4.5 turns, 4 is about two thirds of one.
            params.w = static_cast<float>(std::fmod(realTime_ * (hovering ? 28.0 : 4.0), 6.283185307));
            if (r.material.empty()) color = palette_->Named("Helicopter", color);
            break;
        }
        case MeshKind::Hand: PoseHand(o, kind, model, params); break;
        case MeshKind::Arrow: {
            float bob = 0.09f * static_cast<float>(std::sin(realTime_ * 5.0));
            model = glm::translate(glm::mat4(1.0f), glm::vec3(0, bob, 0)) * model;
            break;
        }
        case MeshKind::Burst: {
            // The effect's own clock is used where there is one; otherwise its life starts when it
            // is first seen here.
            const EffectClock* clock = o.GetComponent<EffectClock>();
            double born = clock ? clock->born() : Since(burstBorn_, o, 1, gameTime_);
            double age = gameTime_ - born;
            if (age > 0.45) return;
            // Grows from half size to 0.5 + 0.45 * 3.2 = 1.94 times by the end of its life.
            float grow = static_cast<float>(0.5 + age * 3.2);
            model = glm::scale(model, glm::vec3(grow));
            break;
        }
        default: break;
    }
    // Alpha stays 1, as the lit program writes opaque pixels whatever it is given.
    instances_[static_cast<int>(kind)].push_back(MakeInstance(model, color, 1, params));
}

// Parking bays are painted on the ground, not drawn as slabs: true when the
// plane was one, drawn as its marks.
bool WorldRenderer::AddSlotMarks(const SceneObject& o, const Renderer& r, const glm::mat4& model, Srgb color) {
    // This kind of bay returns before its position is noted below, so it does not widen the
    // pavement that AddEnvironment lays under the others.
    if (r.material == "SlotVip") {
        const float hw = 0.92f, hd = 1.42f;
        glm::mat4 m = model;
        // The mark's quad reaches from -1 to 1, so the half sizes go straight onto the axes.
        m[0] *= hw;
        m[2] *= hd;
        // Lifted just above the pavement, which lies at 0.003; the star goes higher still.
        m[3] += glm::vec4(0, 0.004f, 0, 0);
        AddMark(m, color, 0.35f, Symbol::Bay, hw, hd);
        AddMark(m, color, 1, Symbol::SlotFrame, hw, hd);
        glm::mat4 star = model;
        star[0] *= 0.55f;
        star[2] *= 0.55f;
        star[3] += glm::vec4(0, 0.008f, 0, 0);
        overlays_.push_back(
            MakeInstance(star, color, 1, {static_cast<float>(static_cast<int>(Symbol::Star)), 0, 1, 1}));
        return true;
    }
    // Any other plane is left to the caller, which draws it as an ordinary mesh.
    if (r.material != "SlotNormal" && r.material != "SlotLocked") return false;
    const float hw = 0.92f, hd = 1.42f;
    glm::mat4 m = model;
    m[0] *= hw;
    m[2] *= hd;
    m[3] += glm::vec4(0, 0.004f, 0, 0);
    // A locked bay is filled in its own colour and outlined on top; an open one has the outline
    // alone. The fill has to be added first, or it would cover the line.
    bool locked = r.material == "SlotLocked";
    AddMark(m, locked ? color : palette_->Named("SlotNormal", {1, 1, 1}), locked ? 0.92f : 0.95f,
            locked ? Symbol::Bay : Symbol::SlotFrame, hw, hd);
    if (locked) {
        AddMark(m, palette_->Named("SlotNormal", {1, 1, 1}), 0.9f, Symbol::SlotFrame, hw, hd);
        // Upright on screen, in the turned view as in the upright one.
        glm::mat4 lock = UprightOnGround(glm::vec3(model[3]) + glm::vec3(0, 0.008f, 0), 0.5f);
        overlays_.push_back(
            MakeInstance(lock, {1, 1, 1}, 0.95f, {static_cast<float>(static_cast<int>(Symbol::Lock)), 0, 1, 1}));
    }
    // Collects the extent of the row for the pavement. Only one z is kept, that of the last bay
    // visited, so the bays are taken to stand in a single row.
    const float sx = o.position().x;
    layout_.hasSlots = true;
    layout_.slotMinX = std::min(layout_.slotMinX, sx);
    layout_.slotMaxX = std::max(layout_.slotMaxX, sx);
    layout_.slotZ = o.position().z;
    return true;
}

// A vehicle's shadow, and with the colour aid its colour's symbol: on its
// roof, or as a badge above an open vehicle.
void WorldRenderer::AddVehicleMarks(SceneObject& o, const Renderer& r, MeshKind kind, Srgb color, bool colorAid) {
    // The shadow is a little larger than the footprint on every side, so a soft edge shows around
    // the body. It is added before the colour test, so vehicles without a play colour have one
    // too.
    VehicleSize size = VehicleFootprint(kind);
    glm::vec3 ground = G(o.TransformPoint({0, -1, 0}));
    AddShadow(ground + glm::vec3(0, 0.012f, 0), G(o.right()), G(o.forward()), size.width * 0.5f + 0.12f,
              size.length * 0.5f + 0.1f, 0.32f);
    auto play = Palette::PlayColorOf(r.material);
    // Only play colours have a symbol.
    if (!colorAid || !play) return;
    const Vehicle* vehicle = o.parent() ? o.parent()->GetComponent<Vehicle>() : nullptr;
    SceneObject* roof = vehicle ? vehicle->roof() : nullptr;
    Symbol symbol = palette_->SymbolOf(*play);
    // A roof that is missing or switched off means the vehicle is open, and there is no surface to
    // put the symbol on.
    if (roof && roof->activeSelf()) {
        // Flat on the roof, upright on screen whichever way the vehicle faces:
        // a triangle must not read as a different symbol when the vehicle turns.
        float s = size.width * 0.34f;
        glm::vec3 up = G(roof->up());
        // The same construction as UprightOnGround, but in the plane of the roof, so the symbol
        // stays flat on it if the vehicle tilts.
        glm::vec3 screenUp = cameraForward_ - up * glm::dot(cameraForward_, up);
        if (glm::dot(screenUp, screenUp) < 1e-6f) screenUp = cameraUp_;
        screenUp = glm::normalize(screenUp);
        glm::mat4 m(1.0f);
        m[0] = glm::vec4(glm::normalize(glm::cross(up, screenUp)) * s, 0);
        m[1] = glm::vec4(up, 0);
        m[2] = glm::vec4(screenUp * s, 0);
        // Local 0.5 is the top face of the roof's unit box; the small lift keeps the symbol off
        // that surface.
        m[3] = glm::vec4(G(roof->TransformPoint({0, 0.5f, 0})) + glm::vec3(0, 0.006f, 0), 1);
        overlays_.push_back(
            MakeInstance(m, MarkColorOn(RoofColor(color)), 1, {static_cast<float>(static_cast<int>(symbol)), 0, s, s}));
    } else {
        Badge badge = OpenVehicleBadge(o, kVehicleRoofTop);
        AddBadge(badge.centre, badge.size, symbol);
    }
}

// A passenger's figure: moved off the spawn point while it waits in the
// crowd there, its walk and its seat, its shadow and its badge.
bool WorldRenderer::PoseFigure(SceneObject& o, const Renderer& r, glm::mat4& model, glm::vec4& params, bool colorAid) {
    // The passenger is the figure's object or the one above it.
    const SceneObject* passenger = &o;
    // The set and the crowd map are keyed by the passenger's object, while the renderer may sit on
    // a child of it. If neither is queued, the figure's own object is kept.
    if (!queued_.count(passenger) && o.parent() && queued_.count(o.parent())) passenger = o.parent();
    glm::vec3 shift(0.0f);
    if (auto it = crowd_.find(passenger); it != crowd_.end()) shift = it->second;
    model[3] += glm::vec4(shift, 0);
    // Tested at the shifted place, where the figure would really appear, and before any mark is
    // added, so a hidden passenger leaves no shadow or badge behind. One who has left the queue is
    // not tested and is drawn anywhere.
    if (queued_.count(passenger) && !OnBoard(G(o.TransformPoint({0, 0, 0})) + shift)) return false;
    const Animator* anim = o.GetComponent<Animator>();
    bool walking = anim && anim->GetBool("Walk");
    bool sitting = anim && anim->GetBool("Sit");
    // Passengers keep out of step with each other: each gets the next
    // golden-angle phase when first seen, the same in every run.
    double phase = Since(walkPhase_, o, 1, static_cast<double>(walkPhase_.size()) * 2.39996323);
    params.x = static_cast<float>(gameTime_) * 11.0f + static_cast<float>(phase);
    params.y = walking ? 1.0f : 0.0f;
    params.z = sitting ? 1.0f : 0.0f;
    // A seated figure keeps its plain size and has neither shadow nor badge.
    if (!sitting) {
        // Only the three axes are scaled, not the position, so the figure grows from its origin at
        // the feet and stays on the ground.
        for (int axis = 0; axis < 3; ++axis) model[axis] *= kStandingFigureScale;
        glm::vec3 feet = G(o.TransformPoint({0, 0, 0})) + shift;
        const float shadow = 0.22f * kStandingFigureScale;
        AddShadow(feet + glm::vec3(0, 0.014f, 0), {1, 0, 0}, {0, 0, 1}, shadow, shadow, 0.3f);
        auto play = Palette::PlayColorOf(r.material);
        if (colorAid && play && (!haveQueue_ || queued_.count(passenger))) {
            // Far away the badge grows to stay readable, and rises so it clears the head.
            glm::vec3 head = G(o.TransformPoint({0, kStandingFigureHeight, 0})) + shift;
            Badge badge = PassengerBadge(view_, head, screenHeightPoints_);
            AddBadge(badge.centre, badge.size, palette_->SymbolOf(*play));
        }
    }
    return true;
}

// A garage: its door, open while a vehicle comes out, and its shadow.
void WorldRenderer::PoseGarage(SceneObject& o, const Renderer& r, Srgb& color, glm::vec4& params) {
    // Works out the door's opening for the shader, then adds the garage's shadow and marks. A
    // garage with no component, or whose door has not opened yet, is drawn closed.
    const Garage* garage = o.GetComponent<Garage>();
    std::size_t opens = garage ? static_cast<std::size_t>(garage->doorOpenings()) : 0;
    float open = 0;
    if (opens > 0) {
        double since = garage->lastDoorOpenedAt();
        // Rolls up, lets the vehicle out, rolls down again.
        double t = gameTime_ - since;
        // The first factor opens over 0.4 seconds and the second closes from 1.6 to 2.0. At t =
        // 0.2 the door is half open, from 0.4 to 1.6 fully, at 1.8 half again, and after 2.0 it
        // stays shut.
        open = static_cast<float>(std::clamp(t / 0.4, 0.0, 1.0) * (1.0 - std::clamp((t - 1.6) / 0.4, 0.0, 1.0)));
    }
    params.w = open;
    if (r.material.empty()) color = palette_->Named("Garage", color);
    glm::vec3 ground = G(o.TransformPoint({0, -1, 0}));
    AddShadow(ground + glm::vec3(0, 0.012f, 0), G(o.right()), G(o.forward()), 1.45f, 1.45f, 0.3f);
    AddGarageMarks(o);
}

// The tutorial hand: upright on screen, pointing down at what to tap,
// bobbing so it is seen, with a dark rim behind it.
void WorldRenderer::PoseHand(SceneObject& o, MeshKind kind, glm::mat4& model, const glm::vec4& params) {
    // Replaces the model wholesale, so the object's own rotation is not used, and adds the rim as
    // a second instance of the same mesh.
    float bob = 0.18f * static_cast<float>(std::sin(realTime_ * 5.0));
    glm::vec3 at = G(o.position()) + glm::vec3(0, bob, 0);
    // It beats when a tap went to a vehicle other than the one it shows.
    float scale = o.lossyScale().y * (1 + 0.45f * feel_->HandPulse(gameTime_));
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(cameraRight_ * scale, 0);
    m[1] = glm::vec4(cameraUp_ * scale, 0);
    m[2] = glm::vec4(cameraForward_ * scale, 0);
    m[3] = glm::vec4(at, 1);
    model = m;
    // A dark rim just behind it, so the white hand reads on pale cars too.
    const float grow = 1.2f;
    // The rim is enlarged about this point instead of the hand's origin, so it sticks out evenly.
    // The factor (1 - grow) below makes up for the scaling: -0.2 + 1.2 = 1 leaves the point where
    // it was.
    const glm::vec3 middle = cameraRight_ * 0.05f + cameraUp_ * 0.6f;
    glm::mat4 rim(1.0f);
    rim[0] = glm::vec4(cameraRight_ * scale * grow, 0);
    rim[1] = glm::vec4(cameraUp_ * scale * grow, 0);
    rim[2] = glm::vec4(cameraForward_ * scale * grow, 0);
    // The push along the camera's forward axis puts the rim farther away, and the depth test then
    // lets the hand cover it.
    rim[3] = glm::vec4(at + middle * scale * (1 - grow) + cameraForward_ * (0.45f * scale), 1);
    instances_[static_cast<int>(kind)].push_back(
        MakeInstance(rim, palette_->Named("HandRim", {0.1f, 0.12f, 0.17f}), 1, params));
}

// Nothing is stored between frames: each ring and bit is placed from the time since the burst
// began, so the same moment looks the same however many frames led up to it.
void WorldRenderer::AddBursts() {
    // A vehicle set off full: rings spread on the ground in its colour and
    // bits of it scatter upward and fall, all within a moment.
    for (const FillBurst& b : feel_->bursts()) {
        float t = static_cast<float>(gameTime_ - b.start);
        // Bursts that have not begun or are already over may still be in the list.
        if (t < 0 || t > FillBurst::kSeconds) continue;
        Srgb c = b.color == ColorEnum::none ? Srgb{1, 0.85f, 0.3f} : palette_->PlayColor(b.color);
        // Halfway from the burst's colour to white, for the second ring and every other bit.
        Srgb light = {c.r + (1 - c.r) * 0.5f, c.g + (1 - c.g) * 0.5f, c.b + (1 - c.b) * 0.5f};
        glm::vec3 at = G(b.at);
        float life = t / static_cast<float>(FillBurst::kSeconds);
        for (int ringIndex = 0; ringIndex < 2; ++ringIndex) {
            // The second ring starts later: the first runs until 0.71 of the burst's life, the
            // second from 0.18 to 0.89.
            float k = std::clamp(life * 1.4f - ringIndex * 0.25f, 0.0f, 1.0f);
            if (k <= 0 || k >= 1) continue;
            // Fast at first, then slowing: halfway through, the radius is 1 + 2.6 * 0.75 = 2.95 on
            // its way to 3.6, while the ring fades out.
            float radius = 1.0f + 2.6f * (1 - (1 - k) * (1 - k));
            glm::mat4 m(1.0f);
            m[0] = glm::vec4(radius, 0, 0, 0);
            m[2] = glm::vec4(0, 0, radius, 0);
            m[3] = glm::vec4(at.x, 0.02f + 0.004f * ringIndex, at.z, 1);
            AddMark(m, ringIndex == 0 ? c : light, 1 - k, Symbol::Ring, radius, radius);
        }
        constexpr int kBits = 14;
        for (int i = 0; i < kBits; ++i) {
            // The remainders scatter the bits without random numbers, so they follow the same
            // paths in every frame. Bit 1 has (7 % 5) / 4 = 0.5 and flies outward at 2.85.
            float angle = 6.2831853f * static_cast<float>(i) / kBits + 0.37f * static_cast<float>(i % 3);
            float out = 2.2f + 1.3f * static_cast<float>((i * 7) % 5) / 4.0f;
            float rise = 5.5f + 1.5f * static_cast<float>((i * 3) % 4) / 3.0f;
            glm::vec3 p =
                at + glm::vec3(std::cos(angle) * out * t, 0.6f + rise * t - 9.0f * t * t, std::sin(angle) * out * t);
            // A bit that has come down to the ground is left out rather than drawn sinking through
            // it.
            if (p.y < 0.05f) continue;
            float size = 0.26f * (1 - life * 0.7f);
            AddBox(p, glm::vec3(size), i % 2 == 0 ? c : light);
        }
    }
}

void WorldRenderer::AddTrees() {
    // A fixed scatter of trees on the grass, kept off the lot, the road, the
    // bays and the pavement. Drawing only: the game's random streams are not touched.
    auto clear = [&](float x, float z) {
        auto inside = [&](float x0, float z0, float x1, float z1) { return x > x0 && x < x1 && z > z0 && z < z1; };
        // The test has some margin around the lot, so that crowns do not hang over its edge.
        if (layout_.hasBorderLeft &&
            inside(layout_.borderLeft - 2.5f, layout_.down - 2.5f, layout_.borderRight + 2.5f, layout_.up + 1.0f))
            return false;
        if (layout_.hasRoad && std::fabs(z - layout_.roadZ) < 3.2f) return false;
        if (layout_.hasSlots &&
            inside(layout_.slotMinX - 2.6f, layout_.slotZ - 3.2f, layout_.slotMaxX + 2.6f, layout_.slotZ + 2.4f))
            return false;
        if (layout_.hasPick && layout_.hasSpawn) {
            glm::vec3 a = layout_.pick, s = layout_.spawn;
            if (inside(std::min(a.x, s.x) - 3.0f, a.z - 2.2f, std::max(a.x, s.x) + 2.2f, a.z + 2.2f)) return false;
            if (inside(s.x - 2.2f, std::min(a.z, s.z) - 2.2f, s.x + 2.2f, std::max(a.z, s.z) + 4.0f)) return false;
        }
        // Not right in front of the camera, where a tree would hide the game.
        glm::vec3 toTree = glm::vec3(x, 0, z) - cameraPos_;
        // A cosine of 0.985 is about ten degrees: a tree closer than that to the middle of the
        // view is left out.
        return glm::dot(glm::normalize(toTree), cameraForward_) < 0.985f;
    };
    const Srgb leaves[3] = {{0.42f, 0.7f, 0.38f}, {0.36f, 0.62f, 0.34f}, {0.5f, 0.76f, 0.42f}};
    // The sequence starts from the same number on each call, so the trees stay put from frame to
    // frame. The seed must not be zero, as these shifts would then give nothing but zeros.
    std::uint32_t h = 2166136261u;
    auto next = [&]() {
        h ^= h << 13, h ^= h >> 17, h ^= h << 5;
        return static_cast<float>(h % 10000) / 10000.0f;
    };
    auto& trees = instances_[static_cast<int>(MeshKind::Tree)];
    for (int i = 0; i < 90; ++i) {
        float x = -36 + next() * 72, z = -30 + next() * 70;
        // The position and size are drawn before the place is tested, so leaving out one tree does
        // not move those after it.
        float size = 0.8f + next() * 0.7f;
        Srgb c = leaves[i % 3];
        if (!clear(x, z)) continue;
        glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), {x, 0, z}), glm::vec3(size));
        trees.push_back(MakeInstance(m, c));
        AddShadow({x + 0.2f, 0.01f, z + 0.1f}, {1, 0, 0}, {0, 0, 1}, 0.75f * size, 0.75f * size, 0.22f);
    }
}

// The ground surfaces lie almost flat on each other and are ordered by small steps in height:
// grass at -0.02, the lot at 0, lane lines and bay pavement at 0.003, the road at 0.004, the
// sidewalk at 0.006, road lines at 0.008. Give two overlapping surfaces one height and they
// flicker, unless they share a colour.
void WorldRenderer::AddEnvironment() {
    const Palette& p = *palette_;
    AddPlane(-200, -200, 200, 200, -0.02f, p.Named("Ground", {0.66f, 0.83f, 0.64f}));
    if (layout_.hasRoad) AddTrees();
    // The lot needs all four edges; with one missing it is not drawn, though the road and
    // pavements still can be.
    bool lot = layout_.hasBorderLeft && layout_.hasBorderRight && layout_.hasUp && layout_.hasDown;
    if (lot) {
        // The volumes' positions lie half a unit outside the surface.
        float x0 = layout_.borderLeft + 0.5f, x1 = layout_.borderRight - 0.5f;
        float z0 = layout_.down + 0.5f, z1 = layout_.up - 0.5f;
        Srgb asphalt = p.Named("Lot", {0.49f, 0.53f, 0.58f});
        Srgb edge = p.Named("LotEdge", {0.91f, 0.93f, 0.94f});
        AddPlane(x0, z0, x1, z1, 0.0f, asphalt);
        // Kerbs around three sides; the side toward the road stays open.
        const float k = 0.22f, h = 0.12f;
        // This kerb runs 0.22 past the lot at both ends to close the corners with the two side
        // ones.
        AddBox({(x0 + x1) * 0.5f, h * 0.5f, z0 - k * 0.5f}, {x1 - x0 + 2 * k, h, k}, edge);
        AddBox({x0 - k * 0.5f, h * 0.5f, (z0 + z1) * 0.5f}, {k, h, z1 - z0}, edge);
        AddBox({x1 + k * 0.5f, h * 0.5f, (z0 + z1) * 0.5f}, {k, h, z1 - z0}, edge);
        // Faint lane lines give the lot its scale.
        Srgb line = Shade(asphalt, 1.12f);
        for (float x = x0 + 2; x < x1 - 1; x += 2) AddPlane(x - 0.03f, z0 + 0.4f, x + 0.03f, z1 - 0.4f, 0.003f, line);
        // Fills the gap from the lot's open side to the near edge of the road, which is 1.6 from
        // its middle.
        if (layout_.hasRoad) AddPlane(x0, z1, x1, layout_.roadZ - 1.6f, 0.0f, Shade(asphalt, 1.05f));
    }
    if (layout_.hasRoad) {
        float z = layout_.roadZ;
        AddPlane(-60, z - 1.6f, 60, z + 1.6f, 0.004f, p.Named("Road", {0.36f, 0.39f, 0.44f}));
        Srgb line = p.Named("RoadLine", {0.96f, 0.95f, 0.9f});
        // Dashes 1.2 long with gaps of 1.2.
        for (float x = -40; x < 40; x += 2.4f) AddPlane(x, z - 0.06f, x + 1.2f, z + 0.06f, 0.008f, line);
        AddPlane(-60, z + 1.6f, 60, z + 1.72f, 0.008f, line);
    }
    if (layout_.hasSlots) {
        float z = layout_.slotZ;
        Srgb pavement = p.Named("Pavement", {0.56f, 0.59f, 0.64f});
        // Three units deep but moved back by half a unit, so it runs from z - 2 to z + 1 around
        // the bays.
        AddPlane(layout_.slotMinX - 1.4f, z - 1.5f - 0.5f, layout_.slotMaxX + 1.4f, z + 1.5f - 0.5f, 0.003f, pavement);
    }
    if (layout_.hasPick && layout_.hasSpawn) {
        // The passengers' pavement: from the head of the queue to the corner, then back to where they appear.
        Srgb walk = p.Named("Sidewalk", {0.85f, 0.83f, 0.78f});
        glm::vec3 a = layout_.pick, s = layout_.spawn;
        const float w = 0.85f;
        // One strip runs along x at the head of the queue, the next along z at the spawn point.
        // They overlap at the corner, which does not show because they share height and colour.
        AddPlane(std::min(a.x, s.x) - w - 1.0f, a.z - w, std::max(a.x, s.x) + w, a.z + w, 0.006f, walk);
        AddPlane(s.x - w, std::min(a.z, s.z) - w, s.x + w, std::max(a.z, s.z) + w + 2.0f, 0.006f, walk);
        AddBox({(std::min(a.x, s.x) + std::max(a.x, s.x)) * 0.5f - 0.5f, 0.06f, a.z - w - 0.08f},
               {std::fabs(s.x - a.x) + 2 * w + 1.0f, 0.12f, 0.16f}, p.Named("LotEdge", {0.9f, 0.9f, 0.9f}));
    }
}

// Call once per Gather: the overlays are appended to marks_ below, and a second call would append
// them again. Sets the depth, blend and culling state it needs instead of trusting what was left
// by earlier drawing.
void WorldRenderer::Draw(FrameCounters& counters) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Shapes are wound with outward faces clockwise on screen (the projection
    // keeps the world's left-handedness), so those are the front faces.
    glFrontFace(GL_CW);
    glUseProgram(litProgram_);
    glUniformMatrix4fv(litViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj_));
    // Points from the scene toward the light; the lit shader expects it at length one.
    glm::vec3 light = glm::normalize(glm::vec3(-0.35f, 0.85f, -0.4f));
    glUniform3f(litLight_, light.x, light.y, light.z);
    glUniform3f(litCamera_, cameraPos_.x, cameraPos_.y, cameraPos_.z);
    Srgb fog = palette_->Named("SkyHorizon", {0.92f, 0.96f, 0.98f});
    glUniform3f(litFog_, fog.r, fog.g, fog.b);
    glUniform2f(litFogRange_, 55.0f, 160.0f);
    for (int k = 0; k < kMeshKindCount; ++k) {
        const auto& list = instances_[k];
        if (list.empty()) continue;
        GpuMesh& m = meshes_[k];
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
        // Gives the buffer new storage each frame, so the driver need not wait for draws that
        // still use the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)), list.data(),
                     GL_STREAM_DRAW);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(list.size()));
        ++counters.drawCalls;
        counters.instances += static_cast<int>(list.size());
    }
    // Marks lie on surfaces: blended, tested against depth, never writing it.
    marks_.insert(marks_.end(), overlays_.begin(), overlays_.end());
    // By now the overlays stand at the end of the list, so symbols and badges are blended over the
    // shadows and painted lines.
    if (!marks_.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Marks overlap, and with depth writing on, one would cut holes in those drawn after it.
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls the marks slightly toward the viewer, so they win over the surface they lie on.
        glPolygonOffset(-1.0f, -2.0f);
        for (int i = 0; i < 2; ++i) {
            // A uniform belongs to its program, so the matrix is set in both.
            glUseProgram(markPrograms_[i]);
            glUniformMatrix4fv(markViewProj_[i], 1, GL_FALSE, glm::value_ptr(viewProj_));
        }
        glBindVertexArray(markVao_);
        glBindBuffer(GL_ARRAY_BUFFER, markInstanceVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(marks_.size() * sizeof(Instance)), marks_.data(),
                     GL_STREAM_DRAW);
        // Without a first-instance argument (GLES 3, WebGL 2), each run points
        // the instance inputs at its own first mark.
        for (const DrawRun& run : MarkRuns(marks_)) {
            // Changes the bound vertex array for good, but each run sets its own start, so an
            // offset left from the last frame does no harm.
            SetUpInstanceAttributes(markInstanceVbo_, 5, run.first);
            glUseProgram(markPrograms_[run.program]);
            glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(run.count));
            ++counters.drawCalls;
        }
        counters.instances += static_cast<int>(marks_.size());
        // Puts the depth state back, since a depth mask left off would also stop the next depth
        // clear from working.
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }
    glBindVertexArray(0);
}

}  // namespace clearlot::render
