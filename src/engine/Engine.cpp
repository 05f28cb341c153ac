/*
 * Runs the world: it owns two root containers, one for the current scene and one for objects that
 * outlive it, and drives component hooks, routines, delayed calls and scene changes from Step.
 * Objects are built deferred, without hooks, and activation then walks the branch parent first.
 * Showing and hiding go through the same per-component flags, which keep OnCreate single and
 * OnEnable paired with OnDisable. Hooks may change the tree at almost any point, so destruction
 * inside a frame is queued, loops use indexes or copies, and conditions are tested again after
 * each hook.
 */
#include "engine/Engine.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/ComponentRegistry.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/JsonText.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/SceneImage.h"
#include "engine/SceneLoader.h"
#include "engine/Services.h"
#include "engine/Tween.h"

namespace clearlot {

namespace {
// The engine constructed last. It becomes null when that engine is destroyed, even if an older one
// still exists.
Engine* gCurrent = nullptr;
}  // namespace

// One started coroutine. The entry owns the coroutine frame, which is destroyed by the sweep in
// RunRoutines or by the engine's destructor. Stopping a routine merely lowers `running`, which is
// shared with the caller's RoutineHandle and so can outlive the entry.
struct Engine::RoutineEntry {
    Handle<SceneObject> owner;
    co::coroutine_handle<Routine::promise_type> handle;
    std::shared_ptr<bool> running;
    RoutineWait wait;
    // Measured on the game or the real clock, depending on the kind of wait.
    double resumeAt = 0;
    std::int64_t waitFrame = 0;  // frame on which the wait began
    // True while the body is executing. The sweep must skip such an entry, because only a
    // suspended coroutine may be destroyed.
    bool resuming = false;
};

// A call that is due at a real time, and at the earliest in the frame after `frame`. `owned` tells
// a call that never had an owner from one whose owner has died, since the handle is empty in both
// cases.
struct Engine::DelayedCall {
    Handle<SceneObject> owner;
    bool owned = false;
    double due = 0;
    std::int64_t frame = 0;
    std::uint64_t seq = 0;
    std::function<void()> call;
};

Engine* Engine::Current() { return gCurrent; }

Engine::Engine(std::uint64_t masterSeed)
    : sceneRoot_(std::make_unique<SceneObject>(*this, "")),
      persistentRoot_(std::make_unique<SceneObject>(*this, "")),
      tweens_(std::make_unique<TweenService>(*this)),
      physics_(std::make_unique<Physics>(*this)),
      input_(std::make_unique<Input>(*this)),
      prefs_(std::make_unique<Prefs>()),
      log_(std::make_unique<Log>()),
      events_(std::make_unique<EventLog>(*this)),
      random_(std::make_unique<RandomService>(masterSeed)),
      registry_(std::make_unique<ComponentRegistry>()),
      services_(std::make_unique<Services>()) {
    // Numbers engines from 1 within the process; a number is not handed out again after its engine
    // is gone.
    static std::uint64_t made = 0;
    instanceId_ = ++made;
    // The mark ends the upward walks at the containers and makes Destroy refuse them.
    sceneRoot_->isRoot_ = true;
    persistentRoot_->isRoot_ = true;
    RegisterEngineComponents(*registry_);
    gCurrent = this;
}

Engine::~Engine() {
    // Tear the world down with hooks, so that subscriptions to static events are left.
    insideFrame_ = false;
    // Hooks run here, so the world goes first, while routines, delayed calls and the services
    // still exist for them to use.
    ClearScene();
    TearDownSubtree(*persistentRoot_);
    // A coroutine handle does not free its frame when it is dropped, so each remaining one is
    // destroyed by hand.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    delayed_.clear();
    sceneRoot_.reset();
    persistentRoot_.reset();
    if (gCurrent == this) gCurrent = nullptr;
}

// --- objects ------------------------------------------------------------------

SceneObject* Engine::TopLevelFor(const SceneObject& o) const {
    const SceneObject* top = &o;
    while (top->parent_ && !top->parent_->isRoot_) top = top->parent_;
    // Returns the container, not the top-level object: the scene root, the survivors' root, or the
    // container of a scene still being built. An object without a parent falls back to the scene
    // root.
    if (top->parent_) return top->parent_;
    return sceneRoot_.get();
}

// One deferred ancestor holds back the whole branch, so clearing an object's own flag is not
// enough to let its hooks run.
bool Engine::IsDeferred(const SceneObject& o) const {
    for (const SceneObject* p = &o; p; p = p->parent_)
        if (p->deferred_) return true;
    return false;
}

SceneObject& Engine::CreateObjectDeferred(std::string name, SceneObject* parent, bool active) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    // Both flags are set before the object joins the tree, so that it is never seen there as
    // active and ready.
    obj->activeSelf_ = active;
    obj->deferred_ = true;
    SceneObject& ref = *obj;
    (parent ? parent : sceneRoot_.get())->AdoptChild(std::move(obj));
    return ref;
}

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
    SceneObject& o = CreateObjectDeferred(std::move(name), parent, true);
    o.deferred_ = false;
    // Under a deferred parent nothing runs yet; activating that parent's branch will reach this
    // object.
    if (!IsDeferred(o)) CreateSubtree(o);
    return o;
}

// Clears the flags of the whole branch before the first hook runs, so a hook that adds a component
// anywhere in it gets normal treatment. If an ancestor is still deferred, the hooks wait for that
// ancestor's activation.
void Engine::Activate(SceneObject& root) {
    root.ForEachInHierarchy([](SceneObject& o) { o.deferred_ = false; });
    if (!IsDeferred(root)) CreateSubtree(root);
}

void Engine::ComponentAttached(Component& c) {
    ++structureVersion_;  // not started yet, so not a frame-list candidate until it is
    SceneObject& o = c.object();
    // A component added to a hidden or deferred object gets its hooks later, when RunCreateHooks
    // reaches the object.
    if (IsDeferred(o) || !o.activeInHierarchy()) return;
    // Set before the call, so that a walk started from inside OnCreate does not create the
    // component a second time.
    c.created_ = true;
    c.OnCreate();
    ComponentCreated(c);
    // OnCreate may have disabled or killed the component, hidden its object, or already caused
    // OnEnable by toggling it, so all of that is checked afresh.
    if (c.enabled_ && c.IsAlive() && o.activeInHierarchy() && !c.enableHookActive_) {
        c.enableHookActive_ = true;
        c.OnEnable();
    }
}

void Engine::ComponentCreated(Component& c) {
    // Held by handle, so a component that dies while it waits simply reads as null.
    pendingFirstFrame_.push_back(Handle<Component>(&c));
    firstFrameAdded_ = true;
}

void Engine::RunCreateHooks(SceneObject& o) {
    // Indexes, not iterators: a hook may add components or children.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // Tested for every component, because the hook before may have hidden or destroyed the
        // object. The rest then stay uncreated until the object is shown again.
        if (!o.activeInHierarchy() || o.destroyPending_) return;
        // OnCreate runs once in a component's life, even for a disabled one; OnEnable below needs
        // it enabled and runs again on every showing.
        if (!c->created_) {
            c->created_ = true;
            c->OnCreate();
            ComponentCreated(*c);
        }
        if (c->enabled_ && !c->enableHookActive_ && o.activeInHierarchy()) {
            c->enableHookActive_ = true;
            c->OnEnable();
        }
    }
}

// Depth first, parent before children. The activity test at the top of each call also stops the
// descent when a parent's own hook has just hidden it.
void Engine::CreateSubtree(SceneObject& root) {
    if (!root.activeInHierarchy()) return;
    RunCreateHooks(root);
    for (std::size_t i = 0; i < root.children_.size(); ++i) {
        SceneObject* ch = root.children_[i].get();
        if (ch->activeSelf_) CreateSubtree(*ch);
    }
}

// The creation walk serves here too: components created earlier get only OnEnable, while those
// never shown before get both hooks.
void Engine::OnShown(SceneObject& o) { CreateSubtree(o); }

void Engine::OnHidden(SceneObject& o) {
    // Walks what was active below `o`: objects hidden on their own stayed quiet already.
    StopRoutinesOf(o);
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // Asks whether OnEnable has run, not whether the component is enabled, so each OnDisable
        // answers exactly one OnEnable.
        if (c->enableHookActive_) {
            c->enableHookActive_ = false;
            c->OnDisable();
        }
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        SceneObject* ch = o.children_[i].get();
        // Uses the child's own switch, because with `o` already hidden no child counts as active
        // in the hierarchy any more.
        if (ch->activeSelf_) OnHidden(*ch);
    }
}

// `was` is the activity in the hierarchy before the change. Switching a child under a hidden
// parent goes from false to false and runs no hooks.
void Engine::ActivityChanged(SceneObject& o, bool was) {
    MarkSubtreeChanged(o);
    if (IsDeferred(o)) return;
    bool now = o.activeInHierarchy();
    if (!was && now) OnShown(o);
    else if (was && !now) OnHidden(o);
}

void Engine::MoveToSurvivors(SceneObject& o) {
    SceneObject* top = &o;
    while (top->parent_ && !top->parent_->isRoot_) top = top->parent_;
    if (top->parent_ == persistentRoot_.get()) return;
    if (top != &o) {
        // Only whole top-level objects survive; a child is lifted to the top first.
        o.SetParent(nullptr, true);
        top = &o;
    }
    // Without a parent there is no owner to take the object over from.
    if (!top->parent_) return;
    auto owned = top->parent_->ReleaseChild(top);
    persistentRoot_->AdoptChild(std::move(owned));
}

void Engine::Destroy(SceneObject& object) {
    if (object.isRoot_ || object.destroyPending_) return;
    // Marks the whole branch at once, so a later Destroy of a descendant is ignored and no routine
    // can start in it.
    object.ForEachInHierarchy([](SceneObject& o) { o.destroyPending_ = true; });
    destroyQueue_.push_back(Handle<SceneObject>(&object));
    // Outside a frame the object is already freed when this returns, so the caller must not touch
    // the reference again. Inside a frame it stays valid until the frame's end.
    if (!insideFrame_) FinishFrame();
}

SceneObject& Engine::Instantiate(const SceneObject& source, SceneObject* parent) {
    SceneObject& copy = CopyHierarchy(*this, source, parent);
    Activate(copy);
    return copy;
}

std::vector<SceneObject*> Engine::RootObjects() const {
    std::vector<SceneObject*> out(sceneRoot_->childView_);
    out.insert(out.end(), persistentRoot_->childView_.begin(), persistentRoot_->childView_.end());
    return out;
}

namespace {
// Finds the first match depth first, parents before children. Pruning at each hidden object is
// enough to leave out everything below it, since the walk starts at the top.
SceneObject* FindIn(SceneObject& root, std::string_view nameOrPath, bool includeHidden) {
    SceneObject* found = nullptr;
    auto visit = [&](auto&& self, SceneObject& o) -> void {
        if (found) return;
        if (!includeHidden && !o.activeSelf()) return;
        if (o.name == nameOrPath) {
            found = &o;
            return;
        }
        for (SceneObject* c : o.children()) self(self, *c);
    };
    // With "A/B/C", A must be a top-level object and "B/C" is looked up from it. Several top-level
    // objects named A are tried in turn.
    if (nameOrPath.find('/') != std::string_view::npos) {
        auto slash = nameOrPath.find('/');
        std::string_view first = nameOrPath.substr(0, slash);
        for (SceneObject* top : root.children()) {
            if (top->name != first) continue;
            SceneObject* o = top->Find(nameOrPath.substr(slash + 1));
            if (o && (includeHidden || o->activeInHierarchy())) return o;
        }
        return nullptr;
    }
    for (SceneObject* top : root.children()) visit(visit, *top);
    return found;
}
}  // namespace

// The scene takes precedence; survivors are searched only when it has no match.
SceneObject* Engine::FindObject(std::string_view nameOrPath) const {
    if (SceneObject* o = FindIn(*sceneRoot_, nameOrPath, false)) return o;
    return FindIn(*persistentRoot_, nameOrPath, false);
}

SceneObject* Engine::FindObjectIncludingHidden(std::string_view nameOrPath) const {
    if (SceneObject* o = FindIn(*sceneRoot_, nameOrPath, true)) return o;
    return FindIn(*persistentRoot_, nameOrPath, true);
}

// --- teardown -------------------------------------------------------------------

void Engine::TearDownSubtree(SceneObject& o) {
    // A hidden or deferred branch has no enable hooks outstanding at this level, so the disable
    // pass is skipped for it.
    bool active = o.activeInHierarchy() && !IsDeferred(o);
    if (active) {
        // Disable hooks walk what was active, so subscriptions made on enable are left.
        std::vector<SceneObject*> walk;
        // The objects are listed first because a hook may change the children while the branch is
        // being walked.
        o.ForEachInHierarchy([&](SceneObject& x) { walk.push_back(&x); });
        for (SceneObject* x : walk) {
            if (!x->activeInHierarchy()) continue;
            for (auto& c : x->components_)
                if (c->enableHookActive_) {
                    c->enableHookActive_ = false;
                    c->OnDisable();
                }
        }
    }
    // Listed anew, since the disable hooks may have added or moved objects.
    std::vector<SceneObject*> walk;
    o.ForEachInHierarchy([&](SceneObject& x) { walk.push_back(&x); });
    for (SceneObject* x : walk)
        for (auto& c : x->components_)
            if (c->created_ && c->IsAlive()) {
                // Only created components hear of their end. Marking each dead straight afterwards
                // keeps OnDestroyed from reaching it twice.
                c->OnDestroyed();
                c->MarkDead();
            }
    // Objects die only after every OnDestroyed has run, so those hooks still find the rest of the
    // branch's objects alive. This pass also marks the components that were never created.
    for (SceneObject* x : walk) {
        if (x->isRoot_) continue;
        StopRoutinesOf(*x);
        for (auto& c : x->components_) c->MarkDead();
        x->MarkDead();
    }
    // A root has no parent to release it, so its children are freed here while the root itself
    // stays usable.
    if (o.isRoot_) {
        o.children_.clear();
        o.RebuildChildView();
        MarkStructureChanged();
    }
}

// Hooks must finish before the parent lets go, because releasing the child frees its memory.
void Engine::DestroyNow(SceneObject& o) {
    TearDownSubtree(o);
    if (o.parent_) o.parent_->ReleaseChild(&o);  // frees the subtree
}

void Engine::ClearScene() {
    // Works on a copy, as teardown hooks may change the list of top-level objects.
    std::vector<SceneObject*> tops(sceneRoot_->childView_);
    for (SceneObject* t : tops) TearDownSubtree(*t);
    sceneRoot_->children_.clear();
    sceneRoot_->RebuildChildView();
    MarkStructureChanged();
    // Drops only the entries of dead components; survivors still waiting for their first frame
    // keep their place.
    pendingFirstFrame_.erase(std::remove_if(pendingFirstFrame_.begin(), pendingFirstFrame_.end(),
                                            [](const Handle<Component>& h) { return !h; }),
                             pendingFirstFrame_.end());
}

// --- scenes ---------------------------------------------------------------------

bool Engine::LoadBuildList(std::string* error) {
    if (!assets_) {
        if (error) *error = "build.json: no asset source";
        return false;
    }
    auto text = assets_->ReadText("build.json");
    if (!text) {
        // A reported read problem takes precedence, so a file that exists but cannot be read is
        // not called missing.
        std::string problem = assets_->ReadProblem();
        if (error) *error = problem.empty() ? "build.json: not found" : problem;
        return false;
    }
    nlohmann::json doc;
    try {
        doc = ParseJsonText(*text);
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = "build.json: " + JsonErrorReason(e);
        return false;
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        if (error) *error = "build.json: expected {\"scenes\": [file, ...]}";
        return false;
    }
    // Collected aside, so a bad entry leaves the previous build list untouched.
    std::vector<std::string> list;
    for (auto& s : doc["scenes"]) {
        if (!s.is_string()) {
            if (error) *error = "build.json: field \"scenes\": every entry must be a file name";
            return false;
        }
        list.push_back(s.get<std::string>());
    }
    buildList_ = std::move(list);
    return true;
}

// Only notes the index; the end of the next completed Step loads it. A later request replaces an
// earlier one, and a negative index leaves nothing pending.
void Engine::RequestSceneLoad(int index) { pendingScene_ = index; }

bool Engine::LoadSceneNow(int index, std::string* error) {
    // Failures here and below return before anything is cleared, so the current scene keeps
    // running.
    if (index < 0 || index >= sceneCount()) {
        if (error)
            *error = "scene " + std::to_string(index) + ": no such scene (the build has " +
                     std::to_string(sceneCount()) + ")";
        return false;
    }
    const std::string& path = buildList_[index];
    auto text = assets_ ? assets_->ReadText(path) : std::nullopt;
    if (!text) {
        std::string problem = assets_ ? assets_->ReadProblem() : std::string();
        if (error) *error = problem.empty() ? path + ": scene file not found" : problem;
        return false;
    }
    return LoadSceneFromText(*text, path, error, index);
}

namespace {

bool ParseScene(const std::string& text, const std::string& label, nlohmann::json& doc, std::string* error) {
    try {
        doc = ParseJsonText(text);
        return true;
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = label + ": " + JsonErrorReason(e);
    }
    return false;
}

}  // namespace

std::unique_ptr<SceneObject> Engine::MakeSceneContainer() {
    // A new scene is built aside, without hooks, so a bad file leaves nothing behind.
    auto container = std::make_unique<SceneObject>(*this, "");
    // As a root it ends the walks for the top level, and as deferred it holds back the hooks of
    // everything placed under it.
    container->isRoot_ = true;
    container->deferred_ = true;
    return container;
}

// Builds the scene from its text in a container that is dropped on return, so baking runs no hooks
// and leaves the active scene alone.
bool Engine::BakeSceneImage(const std::string& text, const std::string& label, std::string& image, std::string* error) {
    nlohmann::json doc;
    if (!ParseScene(text, label, doc, error)) return false;
    auto container = MakeSceneContainer();
    std::string err;
    std::vector<std::string> prefabPaths;
    if (!BuildSceneObjects(*this, doc, label, *container, &err, &prefabPaths)) {
        if (error) *error = err;
        return false;
    }
    std::vector<SceneImage::Prefab> prefabs;
    for (const std::string& path : prefabPaths) {
        // Stamped before reading: if the file changes in between, new text carries an old stamp,
        // and old text never gets a new one.
        std::uint64_t stamp = assets_ ? assets_->Stamp(path) : 0;
        std::optional<std::string> prefab = assets_ ? assets_->ReadText(path) : std::nullopt;
        if (!prefab) {
            if (error) *error = label + ": prefab " + path + " could not be read again";
            return false;
        }
        prefabs.push_back({path, std::move(*prefab), stamp});
    }
    if (!SceneImage::Write(*container, label, text, prefabs, image, err)) {
        if (error) *error = label + ": " + err;
        return false;
    }
    return true;
}

bool Engine::LoadSceneFromText(const std::string& text, const std::string& label, std::string* error, int index) {
    std::unique_ptr<SceneObject> container;
    sceneFromImage_ = false;
    // An image is a shortcut only. If none is offered or Build refuses it, the text is parsed as
    // usual.
    if (sceneImages && assets_) {
        if (std::optional<std::string> image = sceneImages(label)) {
            container = MakeSceneContainer();
            sceneFromImage_ = SceneImage::Build(*this, *image, label, text, *container);
        }
    }
    nlohmann::json doc;
    if (!sceneFromImage_) {
        if (!ParseScene(text, label, doc, error)) return false;
        // Also replaces a container that a refused image may have partly filled.
        container = MakeSceneContainer();
        std::string err;
        if (!BuildSceneObjects(*this, doc, label, *container, &err)) {
            if (error) *error = err;
            return false;
        }
    }
    // The old scene goes only now, when nothing that could reject the new one is left to run.
    ClearScene();
    activeScene_ = index;
    std::vector<std::unique_ptr<SceneObject>> tops = std::move(container->children_);
    container->RebuildChildView();
    // Plain pointers keep the order for the hook pass, since ownership moves to the scene root in
    // the loop.
    std::vector<SceneObject*> order;
    for (auto& t : tops) {
        order.push_back(t.get());
        sceneRoot_->AdoptChild(std::move(t));
    }
    // Every object is released before the first create hook, so a hook in one top-level object can
    // already work with the others.
    for (SceneObject* t : order) t->ForEachInHierarchy([](SceneObject& o) { o.deferred_ = false; });
    contentFault_.clear();
    creatingScene_ = true;
    for (SceneObject* t : order)
        if (t->IsAlive() && t->activeSelf_) CreateSubtree(*t);
    creatingScene_ = false;
    EventLog::Fields fields{{"index", index}};
    // Lets the host add fields before the event is written.
    if (sceneLoadedFields) sceneLoadedFields(index, fields);
    events_->Emit("scene_loaded", fields);
    if (onSceneLoaded) onSceneLoaded(index);
    // A content fault gives false although the new scene is already active and its callback has
    // run; false does not mean that the old scene is still there.
    if (contentFault_.empty()) return true;
    if (error) *error = contentFault_;
    return false;
}

// While a scene's create hooks run, the first fault is kept for LoadSceneFromText to return and
// later ones are dropped. At any other time the line goes to the log.
void Engine::ReportContentFault(const std::string& line) {
    if (!creatingScene_) {
        log_->Error(line);
    } else if (contentFault_.empty()) {
        contentFault_ = line;
    }
}

// --- routines and delayed calls -----------------------------------------------

RoutineHandle Engine::StartRoutine(SceneObject& owner, Routine routine) {
    // The engine now owns the coroutine frame, so every path from here must either store it or
    // destroy it.
    auto h = routine.Release();
    if (!h) return {};
    if (!owner.activeInHierarchy() || owner.destroyPending_ || !owner.IsAlive()) {
        // A routine cannot start on a hidden or dying object.
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = Handle<SceneObject>(&owner);
    entry->handle = h;
    entry->running = std::make_shared<bool>(true);
    RoutineHandle result(entry->running);
    // The entry lives on the heap, so this reference stays good even if the first step starts more
    // routines and the vector grows.
    RoutineEntry& e = *entry;
    routines_.push_back(std::move(entry));
    // Runs up to the first wait before returning, so the handle may already belong to a finished
    // routine.
    ResumeRoutine(e);
    return result;
}

void Engine::ResumeRoutine(RoutineEntry& e) {
    e.resuming = true;
    e.handle.resume();
    e.resuming = false;
    // A routine may finish or be stopped during its own step. Only the flag is settled here; the
    // sweep frees the frame.
    if (e.handle.done() || !*e.running) {
        *e.running = false;
        return;
    }
    e.wait = e.handle.promise().wait;
    e.waitFrame = clock_.frameCount;
    // The wait counts from this frame's clock: 0.5 game seconds begun at 2.0 end at 2.5.
    switch (e.wait.kind) {
        case WaitKind::GameSeconds: e.resumeAt = clock_.gameTime + e.wait.seconds; break;
        case WaitKind::RealSeconds: e.resumeAt = clock_.realTime + e.wait.seconds; break;
        default: e.resumeAt = 0; break;
    }
}

void Engine::StopRoutine(const RoutineHandle& handle) {
    // The routine may be stopping itself, so its frame cannot be destroyed on the spot.
    if (handle.Token()) *handle.Token() = false;
}

void Engine::StopRoutinesOf(const SceneObject& owner) {
    for (auto& r : routines_)
        if (r->owner.Raw() == &owner) *r->running = false;
}

std::size_t Engine::runningRoutineCount() const {
    std::size_t n = 0;
    for (auto& r : routines_)
        if (*r->running && r->owner) ++n;
    return n;
}

// Resumes routines in the order they were started, then sweeps out those that ended.
void Engine::RunRoutines() {
    // Routines started during this pass run their first step at once and wait for a later frame.
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& e = *routines_[i];
        if (!*e.running) continue;
        if (!e.owner || !e.owner->activeInHierarchy()) {
            *e.running = false;
            continue;
        }
        // A wait never ends in the frame it began, not even one of zero seconds.
        if (clock_.frameCount <= e.waitFrame) continue;
        bool due = false;
        switch (e.wait.kind) {
            case WaitKind::Frame:
            case WaitKind::None: due = true; break;
            // The margin absorbs rounding in the summed clock: ten steps of 0.1 add up to slightly
            // less than 1, and a one-second wait would otherwise take an extra frame.
            case WaitKind::GameSeconds: due = clock_.gameTime + kTimeEpsilon >= e.resumeAt; break;
            case WaitKind::RealSeconds: due = clock_.realTime + kTimeEpsilon >= e.resumeAt; break;
        }
        if (due) ResumeRoutine(e);
    }
    // Drop finished routines, keeping the order of the rest.
    auto dead = [](const std::unique_ptr<RoutineEntry>& r) {
        // This test also destroys what it rejects, which works because remove_if applies it
        // exactly once to each entry.
        if (*r->running && r->owner) return false;
        if (r->resuming) return false;
        *r->running = false;
        r->handle.destroy();
        return true;
    };
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), dead), routines_.end());
}

void Engine::CallAfter(SceneObject* owner, double realSeconds, std::function<void()> call) {
    DelayedCall d;
    d.owner = Handle<SceneObject>(owner);
    d.owned = owner != nullptr;
    // Real time, so the call still comes due while the time scale is 0.
    d.due = clock_.realTime + realSeconds;
    d.frame = clock_.frameCount;
    d.seq = delayedSeq_++;
    d.call = std::move(call);
    delayed_.push_back(std::move(d));
}

void Engine::RunDelayedCalls() {
    // Looks first, so that a frame with nothing due or orphaned does not rebuild the list.
    bool anyDue = false;
    for (auto& d : delayed_)
        if ((d.owned && !d.owner) || (clock_.frameCount > d.frame && clock_.realTime + kTimeEpsilon >= d.due)) {
            anyDue = true;
            break;
        }
    if (!anyDue) return;
    // Calls scheduled by a call wait for a later frame.
    std::vector<DelayedCall> due;
    std::vector<DelayedCall> keep;
    for (auto& d : delayed_) {
        if (d.owned && !d.owner) continue;
        if (clock_.frameCount > d.frame && clock_.realTime + kTimeEpsilon >= d.due) due.push_back(std::move(d));
        else keep.push_back(std::move(d));
    }
    // Put back before any call runs, so that calls scheduled meanwhile are appended to the live
    // list. Due calls run in the order they were scheduled, not by due time.
    delayed_ = std::move(keep);
    for (auto& d : due) {
        // An earlier call in this batch may have destroyed the owner.
        if (d.owned && !d.owner) continue;
        d.call();
    }
}

// --- the frame ------------------------------------------------------------------

void Engine::RunFirstFrameHooks() {
    // Components that wait hidden or disabled can only become ready through a
    // change of activity, which bumps the structure version.
    if (pendingFirstFrame_.empty() || (!firstFrameAdded_ && firstFrameCheckedAt_ == structureVersion_)) return;
    firstFrameAdded_ = false;
    // Noted before the hooks run, so a change they make causes another check next frame.
    firstFrameCheckedAt_ = structureVersion_;
    // Components made by a first-frame hook land in the emptied list and start next frame.
    firstFrameScratch_.swap(pendingFirstFrame_);
    for (auto& h : firstFrameScratch_) {
        Component* c = h.get();
        // Skips components that died while waiting or have started already.
        if (!c || c->started_) continue;
        if (!c->isActiveAndEnabled()) {
            pendingFirstFrame_.push_back(std::move(h));  // starts once it is shown and enabled
            continue;
        }
        c->started_ = true;
        if (c->HasFrameHook()) frameListDirty_ = true;
        else c->noFrameHook_ = true;
        c->OnFirstFrame();
    }
    firstFrameScratch_.clear();
}

void Engine::ComponentSwitched(const Component& c) {
    ++structureVersion_;
    // A component that has not started or has no frame hook cannot be in the list, so switching it
    // needs no rebuild.
    if (c.started_ && !c.noFrameHook_) frameListDirty_ = true;
}

void Engine::MarkSubtreeChanged(const SceneObject& root) {
    ++structureVersion_;
    if (frameListDirty_) return;
    // Stops at the first component that could be listed; a branch without one leaves the frame
    // list valid.
    auto mayBeListed = [&](auto&& self, const SceneObject& o) -> bool {
        for (auto& c : o.components_)
            if (c->started_ && !c->noFrameHook_) return true;
        for (auto& ch : o.children_)
            if (self(self, *ch)) return true;
        return false;
    };
    if (mayBeListed(mayBeListed, root)) frameListDirty_ = true;
}

void Engine::RunFrameHooks() {
    if (frameListDirty_) {
        frameList_.clear();
        auto collect = [&](auto&& self, SceneObject& o) -> void {
            if (!o.activeSelf_) return;
            for (auto& c : o.components_)
                if (c->started_ && c->enabled_ && !c->noFrameHook_) frameList_.push_back(c.get());
            for (auto& ch : o.children_) self(self, *ch);
        };
        for (auto& t : sceneRoot_->children_) collect(collect, *t);
        for (auto& t : persistentRoot_->children_) collect(collect, *t);
        frameListDirty_ = false;
    }
    // The list is not extended during the pass, so a component switched on by a hook joins next
    // frame. Its plain pointers hold because Destroy only queues inside a frame.
    const std::uint64_t builtFor = structureVersion_;
    for (std::size_t i = 0; i < frameList_.size(); ++i) {
        Component* c = frameList_[i];
        // While nothing changed the list is exact; after a change, ask each component.
        if (structureVersion_ != builtFor && !(c->IsAlive() && c->isActiveAndEnabled())) continue;
        c->OnFrame();
    }
}

void Engine::FinishFrame() {
    // Teardown hooks may destroy further objects, so this repeats until the queue stays empty. An
    // object already freed along with its parent reads as null and is skipped.
    while (!destroyQueue_.empty()) {
        std::vector<Handle<SceneObject>> queue;
        queue.swap(destroyQueue_);
        for (auto& h : queue)
            if (SceneObject* o = h.get()) DestroyNow(*o);
    }
}

// The order is part of the contract: clocks move first so that everything sees the same time, and
// first-frame hooks precede frame hooks, so a component that becomes ready gets both in one frame.
void Engine::Step(double dt) {
    insideFrame_ = true;
    clock_.frameCount += 1;
    clock_.realDeltaTime = dt;
    clock_.deltaTime = dt * clock_.timeScale;
    clock_.realTime += dt;
    clock_.gameTime += clock_.deltaTime;

    RunFirstFrameHooks();
    input_->ProcessQueuedTaps();
    RunFrameHooks();
    RunRoutines();
    tweens_->Update(clock_.deltaTime, clock_.realDeltaTime);
    RunDelayedCalls();
    physics_->Step();
    if (onStepEnd) onStepEnd();

    FinishFrame();
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        // Cleared before loading, so a request made by the new scene's own create hooks survives
        // until the next Step.
        pendingScene_ = -1;
        std::string error;
        if (!LoadSceneNow(index, &error)) log_->Error(error);
    }
    // Lowered only after the scene load, so a Destroy in its create hooks is queued and does not
    // free objects under the running walk.
    insideFrame_ = false;
    prefs_->FlushIfDirty();
}

}  // namespace clearlot
