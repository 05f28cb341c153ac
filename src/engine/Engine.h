#pragma once
// The engine: one world of scene objects, its clock and the services that
// gameplay reaches. A front end owns one Engine, hands it its backends and
// calls Step() once per fixed step of 1/120 s.
//
// Order of hooks
// --------------
// Creation. An object is created when it first becomes active in the
// hierarchy: at scene load or copy for active objects, at the first showing
// for hidden ones. Creation walks the subtree in hierarchy order (depth-first,
// pre-order, children in sibling order) and, object by object, component by
// component in the order they were added, runs OnCreate immediately followed
// by OnEnable. A component added to an active, created object is created at
// once. Hidden objects keep their designer-set values and can be found by
// searches that include hidden objects; they just have not run OnCreate.
// Later showings run OnEnable, hidings OnDisable, in the same walk order.
//
// Scene load. A load is a request that takes effect after the current frame.
// Then: every object not marked to survive runs OnDisable (if enabled) and
// OnDestroyed, walking the old scene in hierarchy order, and is freed; the new
// scene is built from its file; then every active object is created as above,
// so all OnCreate/OnEnable hooks of the scene run before any OnFirstFrame.
//
// One frame (Step):
//   1. the clock advances: real time by the step, game time by step × time scale;
//   2. OnFirstFrame for every component created before this frame and not yet
//      started, in creation order (a component created or shown during a frame
//      gets it on the next frame, before its first OnFrame);
//   3. taps queued since the last frame, in the order they came;
//   4. OnFrame for every started, enabled component of an active object, in
//      hierarchy order (components created during this pass wait a frame);
//   5. stepped routines whose wait is over, in the order they were started;
//   6. tweens, then delayed calls, in the order they were made;
//   7. trigger contacts that began this frame;
//   8. end of frame: destruction of objects marked for it (OnDisable if
//      enabled, OnDestroyed, then every handle reads empty and the object's
//      routines, delayed calls and tweens end), then a requested scene switch,
//      then the preference store writes what changed this frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "platform/Backends.h"

namespace clearlot {

class TweenService;
class Physics;
class Input;
class Prefs;
class Log;
class EventLog;
class RandomService;
class ComponentRegistry;
class SceneLoader;

// Edges of the screen, in points, that the device keeps for itself.
struct SafeInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const SafeInsets&) const = default;
};
struct Services;

struct GameClock {
    double gameTime = 0;       // seconds, scaled by timeScale
    double realTime = 0;       // seconds since start, unscaled
    double deltaTime = 0;      // this frame's game seconds
    double realDeltaTime = 0;  // this frame's real seconds
    double timeScale = 1;
    std::int64_t frameCount = 0;
};

class Engine {
public:
    static constexpr double kFixedStep = 1.0 / 120.0;
    // Clocks are sums of 1/120 steps; comparing a clock with a due time
    // allows for their rounding, so that a wait of 0.5 s ends in step 60, not 61.
    static constexpr double kTimeEpsilon = 1e-7;

    explicit Engine(std::uint64_t masterSeed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that gameplay code reaches through shared instances; set by
    // the constructor, cleared by the destructor.
    static Engine* Current();
    // A number no other engine of this process had, for stores that must not
    // carry one engine's records over to the next one made at the same address.
    std::uint64_t instanceId() const { return instanceId_; }

    // --- front-end wiring ------------------------------------------------
    void SetAssetSource(IAssetSource* assets) { assets_ = assets; }
    IAssetSource* assets() const { return assets_; }

    // --- the frame ---------------------------------------------------------
    void Step(double dt = kFixedStep);
    const GameClock& clock() const { return clock_; }
    double timeScale() const { return clock_.timeScale; }
    void SetTimeScale(double s) { clock_.timeScale = s < 0 ? 0 : s; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // --- objects -----------------------------------------------------------
    // A new active object at the top of the scene (or under `parent`). It is
    // created at once if it ends up active in the hierarchy.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Creates a hidden-or-active object without running hooks, for loaders and
    // copies that fill in components first; call Activate() when done.
    SceneObject& CreateObjectDeferred(std::string name, SceneObject* parent = nullptr, bool active = true);
    // Runs the creation hooks of a subtree built with CreateObjectDeferred.
    void Activate(SceneObject& root);
    // Marks an object and its subtree for destruction at the end of the frame.
    void Destroy(SceneObject& object);
    // A deep copy of `source`'s subtree placed under `parent` (top of the scene
    // when null), keeping the source's local placement. References inside the
    // copied subtree point into the copy; others stay. Created at once when active.
    SceneObject& Instantiate(const SceneObject& source, SceneObject* parent = nullptr);

    // Top-level objects of the active scene followed by the survivors.
    std::vector<SceneObject*> RootObjects() const;
    // The first active object of that name, in hierarchy order; accepts a path.
    SceneObject* FindObject(std::string_view nameOrPath) const;
    // Also hidden objects.
    SceneObject* FindObjectIncludingHidden(std::string_view nameOrPath) const;
    template <class T>
    T* FindObjectOfType(bool includeHidden = false) const {
        for (SceneObject* r : RootObjects())
            if (T* t = r->GetComponentInChildren<T>(includeHidden)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeHidden = false) const {
        // Gathered straight into one list, not into a list for each top-level object copied on.
        std::vector<T*> out;
        for (const SceneObject* top : RootObjects()) top->CollectInChildren<T>(out, includeHidden);
        return out;
    }
    // Every object of the world in hierarchy order, survivors last.
    template <class F>
    void ForEachObject(F&& fn) const {
        sceneRoot_->ForEachInHierarchy([&](SceneObject& o) {
            if (&o != sceneRoot_.get()) fn(o);
        });
        persistentRoot_->ForEachInHierarchy([&](SceneObject& o) {
            if (&o != persistentRoot_.get()) fn(o);
        });
    }

    // --- scenes ------------------------------------------------------------
    // Reads the build list ("build.json": {"scenes": [paths]}) from the asset source.
    bool LoadBuildList(std::string* error = nullptr);
    void SetBuildList(std::vector<std::string> scenePaths) { buildList_ = std::move(scenePaths); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    int sceneCount() const { return static_cast<int>(buildList_.size()); }
    int activeSceneIndex() const { return activeScene_; }
    // Takes effect after the current frame.
    void RequestSceneLoad(int index);
    bool sceneLoadPending() const { return pendingScene_ >= 0; }
    // Loads at once (outside a frame: start-up, tests). On a bad scene file
    // returns false with a one-line error naming the file, object and field,
    // and keeps the scene that was there (the new one is built aside first).
    bool LoadSceneNow(int index, std::string* error = nullptr);
    // A content file that a component reads while it is created (a material
    // list) is broken: during a scene load this fails the load with `line`
    // (the scene is in place, but a start stops there, as it does for a
    // broken scene file); at any other time the line is logged as an error.
    void ReportContentFault(const std::string& line);
    // Loads scene text directly (tests and tools); `label` names it in errors.
    bool LoadSceneFromText(const std::string& text, const std::string& label, std::string* error = nullptr,
                           int index = -1);
    // Where baked scene images come from (engine/SceneImage.h): the image
    // kept for a scene file, if any. A load uses one only when it matches the
    // scene and prefab texts the asset source holds now; without one, or when
    // it does not match, the scene file is read.
    std::function<std::optional<std::string>(const std::string& label)> sceneImages;
    // Whether the last scene built came from its baked image.
    bool sceneFromImage() const { return sceneFromImage_; }
    // The image of scene text as the asset source holds it and its prefabs,
    // built aside and dropped again; false with a one-line error when the
    // scene has a fault or cannot be baked.
    bool BakeSceneImage(const std::string& text, const std::string& label, std::string& image,
                        std::string* error = nullptr);
    // A scene load just finished (index). Fired after creation hooks.
    std::function<void(int)> onSceneLoaded;
    // Adds the game's own fields (after "index") to the "scene_loaded" event.
    std::function<void(int index, std::vector<std::pair<std::string, nlohmann::json>>& fields)> sceneLoadedFields;
    // Called at the end of every step, after tweens, delayed calls and
    // physics: what they changed can still be reported in the step it happened.
    std::function<void()> onStepEnd;

    // --- routines and delayed calls ---------------------------------------
    RoutineHandle StartRoutine(SceneObject& owner, Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopRoutinesOf(const SceneObject& owner);
    // A call after N seconds of real time, dropped when its owner is destroyed.
    void CallAfter(SceneObject* owner, double realSeconds, std::function<void()> call);
    std::size_t runningRoutineCount() const;

    // --- services ----------------------------------------------------------
    TweenService& tweens() { return *tweens_; }
    Physics& physics() { return *physics_; }
    Input& input() { return *input_; }
    Prefs& prefs() { return *prefs_; }
    Log& log() { return *log_; }
    EventLog& events() { return *events_; }
    RandomService& random() { return *random_; }
    ComponentRegistry& registry() { return *registry_; }
    Services& services() { return *services_; }

    // Screen in points (the space taps arrive in), for the camera and the UI.
    // Headless uses a portrait phone. A front end hands over what the device
    // tells it: the size in points and the insets of the safe area (notches,
    // rounded corners, system bars), which the UI keeps its controls out of.
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int w, int h) {
        screenWidth_ = w;
        screenHeight_ = h;
    }
    void SetSafeInsets(SafeInsets insets) { safeInsets_ = insets; }
    SafeInsets safeInsets() const { return safeInsets_; }
    // Edges of the safe area that the game's banner ads hold while one is
    // shown (their network says where): the game's UI and board keep out of
    // them as out of a notch, so a banner never lies over play.
    void SetBannerInsets(SafeInsets insets) { bannerInsets_ = insets; }
    SafeInsets bannerInsets() const { return bannerInsets_; }
    // Everything at once, for a front end: size and safe area in points.
    void SetScreen(int widthPoints, int heightPoints, SafeInsets insets) {
        SetScreenSize(widthPoints, heightPoints);
        SetSafeInsets(insets);
    }

    bool insideFrame() const { return insideFrame_; }

    // The player asked to leave the game; the front end ends the run when it sees this.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Bumped by every change of activity, parentage or enabled state, and by
    // every destruction: no object or component is freed without a bump. A
    // service that saw its objects alive at some version may keep using plain
    // pointers to them while the version stands.
    std::uint64_t structureVersion() const { return structureVersion_; }
    // Bumped whenever an object whose world placement was up to date is
    // moved, turned, scaled or re-parented (its subtree with it). While it
    // stands, every placement read since is still what it was.
    std::uint64_t placementChanges() const { return placementChanges_; }

private:
    friend class SceneObject;
    friend class Component;

    struct RoutineEntry;
    struct DelayedCall;

    // Called by SceneObject.
    SceneObject* TopLevelFor(const SceneObject& o) const;
    void ActivityChanged(SceneObject& o, bool wasActiveInHierarchy);
    void MoveToSurvivors(SceneObject& o);
    void ComponentAttached(Component& c);
    bool IsDeferred(const SceneObject& o) const;
    // Activity or parentage changed somewhere: cached activity is stale, and the
    // frame pass rebuilds its list.
    void MarkStructureChanged() {
        ++structureVersion_;
        frameListDirty_ = true;
    }
    // The same for one subtree; the frame list is rebuilt only if the subtree
    // holds a component that may be in it (started, with a frame hook of its
    // own). Passengers changing seats leave it alone that way.
    void MarkSubtreeChanged(const SceneObject& root);
    // A component was enabled or disabled: only one that may be in the frame
    // list (started, with a frame hook of its own) makes it stale.
    void ComponentSwitched(const Component& c);

    void CreateSubtree(SceneObject& root);
    void RunCreateHooks(SceneObject& o);
    void OnShown(SceneObject& o);   // hierarchy became active
    void OnHidden(SceneObject& o);  // hierarchy became inactive
    void RunFirstFrameHooks();
    void RunFrameHooks();
    void RunRoutines();
    void RunDelayedCalls();
    void FinishFrame();
    void DestroyNow(SceneObject& o);
    void TearDownSubtree(SceneObject& o);
    void ClearScene();
    void ResumeRoutine(RoutineEntry& e);
    void ComponentCreated(Component& c);

    GameClock clock_;
    int targetFrameRate_ = 60;
    std::uint64_t instanceId_ = 0;
    int screenWidth_ = 1080;
    int screenHeight_ = 1920;
    SafeInsets safeInsets_{};
    SafeInsets bannerInsets_{};
    bool quitRequested_ = false;
    bool insideFrame_ = false;

    IAssetSource* assets_ = nullptr;
    std::vector<std::string> buildList_;
    int activeScene_ = -1;
    int pendingScene_ = -1;

    std::unique_ptr<SceneObject> sceneRoot_;
    std::unique_ptr<SceneObject> persistentRoot_;

    std::vector<Handle<Component>> pendingFirstFrame_;
    std::vector<Handle<Component>> firstFrameScratch_;
    std::uint64_t firstFrameCheckedAt_ = 0;
    bool firstFrameAdded_ = false;
    std::vector<Component*> frameList_;
    std::uint64_t structureVersion_ = 1;
    bool sceneFromImage_ = false;
    bool creatingScene_ = false;
    std::string contentFault_;  // the first reported while creatingScene_
    std::unique_ptr<SceneObject> MakeSceneContainer();
    std::uint64_t placementChanges_ = 0;
    bool frameListDirty_ = true;
    std::vector<Handle<SceneObject>> destroyQueue_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<DelayedCall> delayed_;
    std::uint64_t delayedSeq_ = 0;

    std::unique_ptr<TweenService> tweens_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<EventLog> events_;
    std::unique_ptr<RandomService> random_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unique_ptr<Services> services_;
};

}  // namespace clearlot
