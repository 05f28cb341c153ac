#pragma once
// Draws the scene's renderers with one instanced draw call per shape, plus one
// for every flat mark (slot lines, blob shadows, colour symbols), whatever
// the number of vehicles and passengers.
//
// Gather() walks the scene and fills the instance lists on the CPU; Draw()
// uploads them and issues the calls. They are apart so that the CPU cost of
// each can be measured on its own.
#include "render/Gl.h"

#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/Handle.h"
#include "engine/UI.h"
#include "engine/SceneObject.h"
#include "render/DrawRuns.h"
#include "render/Meshes.h"
#include "render/Palette.h"
#include "render/Projection.h"

namespace clearlot {
class Engine;
class FeelEffects;
class Renderer;
}  // namespace clearlot

namespace clearlot::render {

struct Instance {
    float model[16];
    float color[4];
    float params[4];  // per shape: walk phase, walk, sit, door or rotor; for marks: symbol, -, half width, half depth
};

struct FrameCounters {
    int drawCalls = 0;
    int instances = 0;
};

// Marks in runs: kBoxMarkProgram draws slot outlines, bays and soft shadows,
// kSymbolMarkProgram the symbols.
std::vector<DrawRun> MarkRuns(const std::vector<Instance>& marks);

class WorldRenderer {
public:
    enum MarkProgram { kBoxMarkProgram = 0, kSymbolMarkProgram = 1 };
    WorldRenderer() = default;
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Needs a current GL context. False with one line on a shader failure.
    bool Init(bool es, const Palette& palette, std::string* error);
    // Enough to gather without drawing (what tests and tools look at): no GL needed.
    void UsePalette(const Palette& palette) { palette_ = &palette; }

    void Gather(Engine& engine, int pixelWidth, int pixelHeight, bool colorAid);
    void Draw(FrameCounters& counters);

    const glm::mat4& viewProjection() const { return viewProj_; }
    std::size_t InstanceCount(MeshKind kind) const { return instances_[static_cast<int>(kind)].size(); }
    std::size_t MarkCount() const { return marks_.size(); }
    // What the last Gather would draw, shape by shape, then the ground marks and the overlays.
    const std::vector<Instance>& Instances(MeshKind kind) const { return instances_[static_cast<int>(kind)]; }
    const std::vector<Instance>& Marks() const { return marks_; }
    const std::vector<Instance>& Overlays() const { return overlays_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0, instanceVbo = 0;
        GLsizei indexCount = 0;
    };
    struct Timed {
        Handle<SceneObject> object;
        double since = 0;
        std::size_t seen = 0;
    };

    void SetUpInstanceAttributes(GLuint instanceVbo, GLuint firstLocation, std::size_t firstInstance = 0);
    // How an object is shaken this frame: how far along which side, and how
    // brightly it flashes.
    struct Shaking {
        bool on = false;
        float offset = 0, flash = 0;
        glm::vec3 side{0.0f};
    };

    void GatherObject(Engine& engine, SceneObject& o, bool colorAid);
    void NoteExitVolume(const SceneObject& o);
    Shaking ShakingOf(const SceneObject& o) const;
    void GatherRenderer(SceneObject& o, const Renderer& r, const Shaking& shaking, bool colorAid);
    bool AddSlotMarks(const SceneObject& o, const Renderer& r, const glm::mat4& model, Srgb color);
    void AddVehicleMarks(SceneObject& o, const Renderer& r, MeshKind kind, Srgb color, bool colorAid);
    // False for a waiting passenger off the board, which is not drawn.
    bool PoseFigure(SceneObject& o, const Renderer& r, glm::mat4& model, glm::vec4& params, bool colorAid);
    void PoseGarage(SceneObject& o, const Renderer& r, Srgb& color, glm::vec4& params);
    void PoseHand(SceneObject& o, MeshKind kind, glm::mat4& model, const glm::vec4& params);
    void AddEnvironment();
    void AddTrees();
    void AddBursts();
    void AddMark(const glm::mat4& model, Srgb color, float alpha, Symbol symbol, float halfWidth, float halfDepth);
    void AddBadge(const glm::vec3& at, float size, Symbol symbol);
    void AddShadow(const glm::vec3& center, const glm::vec3& right, const glm::vec3& forward, float halfWidth,
                   float halfDepth, float alpha);
    void AddPlane(float x0, float z0, float x1, float z1, float y, Srgb color);
    void AddBox(const glm::vec3& center, const glm::vec3& size, Srgb color);
    void GatherCrowd();
    // Whether a passenger standing there is on the board, feet to badge.
    bool OnBoard(const glm::vec3& feet) const;
    void AddGarageMarks(const SceneObject& garage);
    glm::mat4 UprightOnGround(const glm::vec3& at, float size) const;
    double Since(std::map<const SceneObject*, Timed>& table, SceneObject& o, std::size_t seen, double now);

    bool es_ = false;
    const Palette* palette_ = nullptr;
    GLuint litProgram_ = 0, markPrograms_[2] = {0, 0};
    GLint litViewProj_ = -1, litLight_ = -1, litCamera_ = -1, litFog_ = -1, litFogRange_ = -1;
    GLint markViewProj_[2] = {-1, -1};
    std::array<GpuMesh, kMeshKindCount> meshes_{};
    GLuint markVao_ = 0, markVbo_ = 0, markInstanceVbo_ = 0;

    std::array<std::vector<Instance>, kMeshKindCount> instances_;
    std::vector<Instance> marks_;
    std::vector<Instance> overlays_;  // marks drawn after the shapes' own marks (badges over shadows)
    glm::mat4 viewProj_{1.0f};
    View view_;
    float screenHeightPoints_ = 1, screenWidthPoints_ = 1;
    // The board's rect in screen points; waiting passengers outside it are
    // not drawn, so the queue ends at the board's edge instead of running
    // on, cut, under a band or off the screen. Empty: nothing is clipped.
    PixelRect board_{};
    glm::vec3 cameraPos_{0.0f}, cameraRight_{1, 0, 0}, cameraUp_{0, 1, 0}, cameraForward_{0, 0, 1};
    double gameTime_ = 0, realTime_ = 0;
    const FeelEffects* feel_ = nullptr;

    // What the level's layout objects told this frame's walk.
    struct Layout {
        bool hasBorderLeft = false, hasBorderRight = false, hasUp = false, hasDown = false, hasRoad = false;
        float borderLeft = 0, borderRight = 0, up = 0, down = 0, roadZ = 0;
        bool hasPick = false, hasSpawn = false;
        glm::vec3 pick{0.0f}, spawn{0.0f};
        float slotMinX = 1e9f, slotMaxX = -1e9f, slotZ = 0;
        bool hasSlots = false;
    } layout_;

    std::map<const SceneObject*, Timed> doorOpened_;
    std::map<const SceneObject*, Timed> burstBorn_;
    std::map<const SceneObject*, Timed> walkPhase_;  // `since` holds the phase
    // Where passengers still waiting at the spawn point are drawn, off it.
    std::unordered_map<const SceneObject*, glm::vec3> crowd_;
    // The passengers still waiting in the queue; only they wear a badge.
    std::unordered_set<const SceneObject*> queued_;
    bool haveQueue_ = false;
    std::size_t frame_ = 0;
};

}  // namespace clearlot::render
