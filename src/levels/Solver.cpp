#include "levels/Solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "game/FixedStepRunner.h"
#include "game/Invariants.h"
#include "game/board/BoardState.h"
#include "game/board/ColorOrder.h"
#include "game/board/GameManager.h"
#include "game/board/Garage.h"
#include "game/board/ParkingManager.h"
#include "game/board/TurnRules.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/feedback/Helper.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/passengers/QueueOrder.h"

namespace clearlot::levels {

// ---------------------------------------------------------------------------
// Reading the model from the game

namespace {

// One thing a lane ray enters. With both indices at -1 it is a fixed obstacle, which ends the
// lane.
struct Hit {
    float distance;
    int vehicle;  // -1: not a vehicle of the set
    int door;     // -1: not a garage door
};

OrientedBox DoorBox(const Garage& g, const std::vector<Vehicle*>& queued) {
    // Large enough for the longest vehicle it lets out, so the model never
    // calls a lane free that the released vehicle would block.
    Vec3 half{0, 0, 0};
    // The maximum is taken per axis: bodies of 1.3 by 2.8 and 1.5 by 4 give half sizes 0.75 and 2.
    // An empty queue leaves a box of no size.
    for (Vehicle* v : queued)
        if (auto* c = v->object().GetComponent<BoxCollider>()) {
            Vec3 s = c->size;
            half = {std::max(half.x, s.x / 2), std::max(half.y, s.y / 2), std::max(half.z, s.z / 2)};
        }
    SceneObject* end = g.endPoint.get();
    Vec3 centre = end ? end->position() : g.object().position();
    // The lane rays run at height 1, so the box has to be centred there.
    centre.y = 1;
    return {centre, g.object().rotation(), half};
}

}  // namespace

namespace {

// The vehicle set in the controller's order: a vehicle's index in the model.
struct VehicleSet {
    std::vector<Vehicle*> list;
    int IndexOf(const Vehicle* v) const {
        auto it = std::find(list.begin(), list.end(), v);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    }
};

// Each garage's queue and obstacles, and the box its released vehicle stands
// in at the door. A failure names the garage.
std::optional<std::string> ReadGarages(Engine& engine, const VehicleSet& set, Model& m, std::vector<Garage*>& garages,
                                       std::vector<OrientedBox>& doors) {
    garages = engine.FindObjectsOfType<Garage>(true);
    for (Garage* g : garages) {
        ModelGarage mg;
        mg.path = g->object().Path();
        // The garage's own children in hierarchy order: its queue as made on creation.
        std::vector<Vehicle*> queued = g->object().GetComponentsInChildren<Vehicle>(true);
        for (Vehicle* v : queued) {
            int i = set.IndexOf(v);
            if (i < 0) return mg.path + ": a queued vehicle is not in the vehicle set";
            m.vehicles[i].garage = static_cast<int>(m.garages.size());
            m.vehicles[i].garageIndex = static_cast<int>(mg.queue.size());
            mg.queue.push_back(i);
        }
        for (auto& h : g->obstacle) {
            int i = set.IndexOf(h.get());
            if (i >= 0 && std::find(mg.queue.begin(), mg.queue.end(), i) == mg.queue.end()) mg.obstacles.push_back(i);
        }
        doors.push_back(DoorBox(*g, queued));
        m.garages.push_back(mg);
    }
    return std::nullopt;
}

// What stands in a vehicle's lane, from ray tests against every live collider
// and the garage doors.
class LaneReader {
public:
    LaneReader(Engine& engine, const VehicleSet& set, const std::vector<OrientedBox>& doors)
        : set_(set), doors_(doors) {
        engine.ForEachObject([&](SceneObject& o) {
            for (Collider* c : o.GetComponents<Collider>())
                if (c->IsLive()) colliders_.push_back(c);
        });
    }

    void Lane(Vec3 origin, Vec3 dir, const Collider* own, int ownDoor, ModelVehicle& out) const {
        std::vector<Hit> hits;
        for (Collider* c : colliders_) {
            if (c == own) continue;
            float t;
            if (!RayEntersBox(c->WorldBox(), origin, dir, t)) continue;
            Vehicle* hv = c->object().GetComponent<Vehicle>();
            hits.push_back({t, hv ? set_.IndexOf(hv) : -1, -1});
        }
        for (std::size_t d = 0; d < doors_.size(); ++d) {
            float t;
            if (static_cast<int>(d) != ownDoor && RayEntersBox(doors_[d], origin, dir, t))
                hits.push_back({t, -1, static_cast<int>(d)});
        }
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
        // Only vehicles before the first other collider can ever be the ray's first hit.
        for (const Hit& h : hits) {
            if (h.door >= 0) {
                out.doorBlockers.push_back(h.door);
            } else if (h.vehicle >= 0) {
                out.blockers.push_back(h.vehicle);
            } else {
                break;
            }
        }
    }

private:
    const VehicleSet& set_;
    const std::vector<OrientedBox>& doors_;
    std::vector<Collider*> colliders_;
};

// A vehicle in the lot looks along its own lane; one queued in a garage along
// the garage's, from the door.
void ReadLanes(Engine& engine, const VehicleSet& set, const std::vector<Garage*>& garages,
               const std::vector<OrientedBox>& doors, Model& m) {
    const LaneReader reader(engine, set, doors);
    for (std::size_t i = 0; i < set.list.size(); ++i) {
        Vehicle* v = set.list[i];
        ModelVehicle& mv = m.vehicles[i];
        if (mv.garage < 0) {
            const SceneObject& o = v->object();
            Vec3 p = o.position();
            reader.Lane({p.x, 1, p.z}, o.forward(), o.GetComponent<BoxCollider>(), -1, mv);
        } else {
            const OrientedBox& door = doors[mv.garage];
            reader.Lane(door.center, garages[mv.garage]->object().forward(), nullptr, mv.garage, mv);
        }
    }
}

// The tutorial hand's vehicles in its order, when the hand is shown.
std::optional<std::string> ReadTutorial(const VehicleSet& set, Model& m) {
    if (Helper* hand = Helper::instance.get(); hand && hand->object().activeInHierarchy())
        for (auto& c : hand->vehicleColliders) {
            Vehicle* v = c ? c->object().GetComponent<Vehicle>() : nullptr;
            int i = v ? set.IndexOf(v) : -1;
            if (i < 0) return std::string("the tutorial hand points at an object outside the vehicle set");
            m.tutorial.push_back(i);
        }
    return std::nullopt;
}

}  // namespace

std::optional<Model> ReadModel(Engine& engine, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<Model> {
        if (error) *error = what;
        return std::nullopt;
    };
    VehicleController* vc = VehicleController::instance.get();
    PlayerManager* pm = PlayerManager::instance.get();
    ParkingManager* lot = ParkingManager::Instance();
    if (!vc || !pm || !lot) return fail("the scene has no vehicle set, queue or parking lot");
    if (!pm->LayoutStarted()) return fail("the queue has not been laid out yet");
    if (vc->vehicles.size() > 64) return fail(std::to_string(vc->vehicles.size()) + " vehicles; the search tracks 64");

    Model m;
    m.capacity = static_cast<int>(lot->slots.size());
    VehicleSet set;
    for (auto& h : vc->vehicles)
        if (Vehicle* v = h.get()) set.list.push_back(v);
    for (Vehicle* v : set.list) {
        ModelVehicle mv;
        mv.path = v->object().Path();
        mv.color = v->vehicleColor;
        mv.seats = v->SeatCount();
        m.vehicles.push_back(mv);
    }

    std::vector<Garage*> garages;
    std::vector<OrientedBox> doors;
    if (auto failure = ReadGarages(engine, set, m, garages, doors)) return fail(*failure);
    ReadLanes(engine, set, garages, doors, m);
    if (auto failure = ReadTutorial(set, m)) return fail(*failure);

    for (auto& h : pm->playersInScene)
        if (Player* p = h.get()) m.queue.push_back(p->color);
    return m;
}

bool WaitForLayout(FixedStepRunner& runner) {
    // At most 120 steps, the second that LoadLevelScene's error speaks of. The test comes before
    // the step, so a queue already laid out costs no step.
    for (int i = 0; i < 120; ++i) {
        PlayerManager* pm = PlayerManager::instance.get();
        if (pm && pm->LayoutStarted()) return true;
        runner.StepOnce();
    }
    return false;
}

bool LoadLevelScene(FixedStepRunner& runner, IAssetSource& assets, const std::string& sceneText,
                    const std::string& label, std::string* error) {
    runner.engine().SetAssetSource(&assets);
    if (!runner.engine().LoadSceneFromText(sceneText, label, error)) return false;
    if (!WaitForLayout(runner)) {
        if (error) *error = label + ": the queue was not laid out within a second";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The turn-based model

namespace {

// KeyOf packs one byte per parked vehicle into a 64-bit word, so eight is the limit there too.
constexpr int kMaxParked = 8;

// Bit v of `gone` is set once vehicle v has been tapped. q counts the boarded passengers and so is
// also the index of the queue's head. Entries below parkedCount are valid, earliest arrival first.
// The search copies a State for each move, so it holds plain arrays and no heap memory.
struct State {
    std::uint64_t gone = 0;
    int q = 0;
    int parkedCount = 0;
    std::array<std::uint8_t, kMaxParked> color{};
    std::array<std::uint8_t, kMaxParked> left{};  // free seats, in order of arrival
};

struct Key {
    std::uint64_t gone;
    std::uint64_t parked;
    int q;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const {
        std::uint64_t h = k.gone * 0x9E3779B97F4A7C15ull;
        h ^= (k.parked + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
        h ^= static_cast<std::uint64_t>(k.q) * 0xC2B2AE3D27D4EB4Full;
        // SeenSet picks a slot by the low bits alone, so the high bits are folded down into them.
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// The states already expanded: open addressing over a flat table, since the
// search inserts one key per node and a node-per-key set spends most of its
// time allocating.
class SeenSet {
public:
    // True when `k` was not in the set yet.
    bool Insert(const Key& k) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = KeyHash{}(k)&mask;; i = (i + 1) & mask) {
            Key& slot = slots_[i];
            if (slot.q < 0) {
                slot = k;
                ++size_;
                return true;
            }
            if (slot == k) return false;
        }
    }

private:
    static constexpr Key kEmpty{0, 0, -1};  // a queue position is never negative

    // A key's slot depends on the table size, so the keys are inserted afresh and size_ is counted
    // again from zero. The new table is at most a quarter full, so these inserts can't trigger
    // another growth.
    void Grow() {
        std::vector<Key> old = std::move(slots_);
        slots_.assign(old.empty() ? 4096 : old.size() * 2, kEmpty);
        size_ = 0;
        for (const Key& k : old)
            if (k.q >= 0) Insert(k);
    }

    std::vector<Key> slots_;
    std::size_t size_ = 0;
};

class Board {
public:
    explicit Board(const Model& m) : m_(m) {
        // Shifting a 64-bit value by 64 is undefined, so a full set is a case of its own. Three
        // vehicles give the mask 7.
        all_ = m.vehicles.size() == 64 ? ~0ull : ((1ull << m.vehicles.size()) - 1);
        // A vehicle queued in a garage is on the board once the garage's
        // obstacles and every vehicle ahead of it have gone.
        ahead_.assign(m.vehicles.size(), 0);
        for (std::size_t v = 0; v < m.vehicles.size(); ++v) {
            const ModelVehicle& mv = m.vehicles[v];
            if (mv.garage < 0) continue;
            const ModelGarage& g = m.garages[static_cast<std::size_t>(mv.garage)];
            // With obstacle 0 and queue 3, 4, vehicle 3 waits for bit 0 (mask 1) and vehicle 4 for
            // bits 0 and 3 (mask 9).
            for (int o : g.obstacles) ahead_[v] |= 1ull << o;
            for (int k = 0; k < mv.garageIndex; ++k) ahead_[v] |= 1ull << g.queue[static_cast<std::size_t>(k)];
        }
    }

    bool Gone(const State& s, int v) const { return (s.gone >> v) & 1u; }
    bool Present(const State& s, int v) const {
        const std::uint64_t ahead = ahead_[static_cast<std::size_t>(v)];
        return !Gone(s, v) && (s.gone & ahead) == ahead;
    }
    bool DoorOccupied(const State& s, int g) const {
        for (int v : m_.garages[g].queue)
            if (!Gone(s, v)) return Present(s, v);
        return false;
    }
    bool Free(const State& s, int v) const {
        if (!Present(s, v)) return false;
        for (int b : m_.vehicles[v].blockers)
            if (Present(s, b)) return false;
        for (int d : m_.vehicles[v].doorBlockers)
            if (DoorOccupied(s, d)) return false;
        return true;
    }
    bool CanTap(const State& s, int v) const { return CanTap(s, v, FreeSlot(s) >= 0); }
    // The same, with whether a slot is free already known: the search asks it once a node.
    bool CanTap(const State& s, int v, bool slotFree) const {
        if (!slotFree || !Free(s, v)) return false;
        auto done = static_cast<std::size_t>(std::popcount(s.gone));
        return done >= m_.tutorial.size() || m_.tutorial[done] == v;
    }

    // The vehicle drives into the first free slot; then the head passengers
    // board the earliest parked vehicle of their colour, one by one, and full
    // vehicles leave.
    void Tap(State& s, int v) const {
        s.gone |= 1ull << v;
        s.color[s.parkedCount] = static_cast<std::uint8_t>(m_.vehicles[v].color);
        s.left[s.parkedCount] = static_cast<std::uint8_t>(m_.vehicles[v].seats);
        ++s.parkedCount;
        const int total = static_cast<int>(m_.queue.size());
        while (s.q < total) {
            auto c = static_cast<std::uint8_t>(m_.queue[s.q]);
            const int i = turn_rules::FirstToBoard(c, s.color.data(), s.left.data(), s.parkedCount);
            if (i == s.parkedCount) break;
            ++s.q;
            if (--s.left[i] == 0) {
                for (int j = i + 1; j < s.parkedCount; ++j) {
                    s.color[j - 1] = s.color[j];
                    s.left[j - 1] = s.left[j];
                }
                --s.parkedCount;
            }
        }
    }
    bool Won(const State& s) const { return s.gone == all_ && s.parkedCount == 0; }
    bool Lost(const State& s) const {
        // While a slot is free nothing is settled, so the head is only looked at once none is.
        if (Won(s) || FreeSlot(s) >= 0) return false;
        const bool headMatches =
            s.q < static_cast<int>(m_.queue.size()) &&
            turn_rules::HeadMatchesParked(static_cast<std::uint8_t>(m_.queue[s.q]), s.color.data(), s.parkedCount);
        return turn_rules::LevelLost(s.parkedCount, m_.capacity, headMatches);
    }

    // Two states that differ only in how colours are interleaved among the slots get one key.
    // Colour 2 with 4 seats left is the byte 0x24 and colour 1 with 6 left is 0x16; parked in
    // either order they pack the same.
    Key KeyOf(const State& s) const {
        // Only the order among vehicles of one colour matters to boarding.
        std::array<std::uint8_t, kMaxParked> packed{};
        int n = 0;
        // Relies on colour values below 8 and on at most 15 free seats, which fit the lower four
        // bits.
        for (int c = 0; c < 8; ++c)
            for (int i = 0; i < s.parkedCount; ++i)
                if (s.color[i] == c) packed[n++] = static_cast<std::uint8_t>((c << 4) | s.left[i]);
        std::uint64_t p = 0;
        for (int i = 0; i < n; ++i) p |= static_cast<std::uint64_t>(packed[i]) << (8 * i);
        return {s.gone, p, s.q};
    }

    const Model& model() const { return m_; }

    // The model keeps its parked vehicles packed at the front of the row, so
    // the first parkedCount slots are the occupied ones: a window on kRow.
    int FreeSlot(const State& s) const {
        static constexpr std::array<std::uint8_t, 2 * kMaxParked> kRow{1, 1, 1, 1, 1, 1, 1, 1};
        static_assert(kMaxParked == 8, "kRow holds kMaxParked ones");
        const int slots = std::min(m_.capacity, kMaxParked);
        return turn_rules::FirstFreeSlot(kRow.data() + (kMaxParked - std::min(s.parkedCount, kMaxParked)), slots);
    }

private:
    const Model& m_;
    std::uint64_t all_ = 0;
    std::vector<std::uint64_t> ahead_;
};

class Search {
public:
    Search(const Model& m, const SolveOptions& o) : board_(m), options_(o) {
        // For every queue position and colour, where that colour next stands
        // (the queue's length when it does not any more): how long a vehicle
        // of that colour would wait, without walking the queue at every node.
        int colors = 1;
        for (ColorEnum c : m.queue) colors = std::max(colors, static_cast<int>(c) + 1);
        for (const ModelVehicle& v : m.vehicles) colors = std::max(colors, static_cast<int>(v.color) + 1);
        colors_ = colors;
        const int total = static_cast<int>(m.queue.size());
        // Has one row more than the queue has passengers: the last one, for an emptied queue, says
        // that no colour comes again.
        nextOf_.assign(static_cast<std::size_t>(total + 1) * static_cast<std::size_t>(colors), total);
        // Filled from the back: a row copies the next one, then enters its own colour. For colours
        // 2, 1, 2 the entries of colour 2 are 0, 2, 2, 3 and those of colour 1 are 1, 1, 3, 3.
        for (int q = total - 1; q >= 0; --q) {
            for (int c = 0; c < colors; ++c) nextOf_[Cell(q, c)] = nextOf_[Cell(q + 1, c)];
            nextOf_[Cell(q, static_cast<int>(m.queue[static_cast<std::size_t>(q)]))] = q;
        }
    }

    Solution Run() {
        State s;
        Solution out;
        // A lot without slots allows no tap, and State holds eight parked vehicles, so other
        // capacities don't enter the search.
        if (board_.model().capacity > kMaxParked || board_.model().capacity <= 0) {
            out.decided = true;
            return out;
        }
        out.won = Dfs(s);
        // A win settles the question. A failure does so only if the budget didn't cut the search
        // short.
        out.decided = out.won || !outOfBudget_;
        // Without a win, the line that got furthest is returned.
        out.taps = out.won ? line_ : best_;
        out.nodes = nodes_;
        ModelOutcome o = PlayInModel(board_.model(), out.taps);
        out.boarded = o.boarded;
        out.gone = static_cast<int>(out.taps.size());
        return out;
    }

private:
    bool Dfs(const State& s) {
        if (board_.Won(s)) return true;
        if (Score(s) > bestScore_) {
            bestScore_ = Score(s);
            best_ = line_;
        }
        if (board_.Lost(s)) return false;
        if (nodes_ >= options_.maxNodes) {
            outOfBudget_ = true;
            return false;
        }
        if (!seen_.Insert(board_.KeyOf(s))) return false;
        ++nodes_;

        const Model& m = board_.model();
        const int n = static_cast<int>(m.vehicles.size());
        // Vehicles whose colour the queue asks for soonest first: the head's
        // colour boards at once, a colour far back only takes up a slot.
        struct Move {
            int wait, vehicle;
        };
        Move moves[64];
        int count = 0;
        const bool slotFree = board_.FreeSlot(s) >= 0;
        for (int v = 0; v < n; ++v) {
            if (!board_.CanTap(s, v, slotFree)) continue;
            const int wait = nextOf_[Cell(s.q, static_cast<int>(m.vehicles[static_cast<std::size_t>(v)].color))] - s.q;
            moves[count++] = {wait, v};
        }
        // Vehicles are distinct, so the order is total and the same on every run.
        std::sort(moves, moves + count, [](const Move& a, const Move& b) {
            return a.wait != b.wait ? a.wait < b.wait : a.vehicle < b.vehicle;
        });
        for (int i = 0; i < count; ++i) {
            State next = s;
            board_.Tap(next, moves[i].vehicle);
            line_.push_back(moves[i].vehicle);
            if (Dfs(next)) return true;
            line_.pop_back();
            if (outOfBudget_) return false;
        }
        return false;
    }
    static std::int64_t Score(const State& s) { return static_cast<std::int64_t>(s.q) * 128 + std::popcount(s.gone); }

    std::size_t Cell(int q, int color) const {
        return static_cast<std::size_t>(q) * static_cast<std::size_t>(colors_) + static_cast<std::size_t>(color);
    }

    Board board_;
    SolveOptions options_;
    int colors_ = 1;
    std::vector<int> nextOf_;
    SeenSet seen_;
    std::vector<int> line_, best_;
    // Below any real score, so the starting position is always recorded first.
    std::int64_t bestScore_ = -1;
    std::int64_t nodes_ = 0;
    bool outOfBudget_ = false;
};

}  // namespace

Solution Solve(const Model& model, const SolveOptions& options) { return Search(model, options).Run(); }

ModelOutcome PlayInModel(const Model& model, const std::vector<int>& taps) {
    Board b(model);
    State s;
    ModelOutcome out;
    for (int v : taps) {
        // The range test must come first, because CanTap indexes by `v`. An illegal tap ends the
        // play, and the outcome describes the board before it.
        if (v < 0 || v >= static_cast<int>(model.vehicles.size()) || !b.CanTap(s, v) || b.Lost(s)) {
            out.legal = false;
            break;
        }
        b.Tap(s, v);
    }
    out.boarded = s.q;
    out.won = b.Won(s);
    out.lost = b.Lost(s);
    return out;
}

struct ModelGame::Impl {
    explicit Impl(const Model& m) : shared(std::make_shared<const Board>(m)), board(*shared) {}
    std::shared_ptr<const Board> shared;
    const Board& board;
    State state;
};

ModelGame::ModelGame(const Model& model) : impl_(std::make_unique<Impl>(model)) {}
ModelGame::~ModelGame() = default;
ModelGame::ModelGame(const ModelGame& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
ModelGame& ModelGame::operator=(const ModelGame& other) {
    if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}

// An empty result means the game is over or stuck, and PlayAs ends its loop on it.
std::vector<int> ModelGame::Tappable() const {
    std::vector<int> out;
    const State& s = impl_->state;
    if (impl_->board.Lost(s)) return out;
    const int n = static_cast<int>(impl_->board.model().vehicles.size());
    for (int v = 0; v < n; ++v)
        if (impl_->board.CanTap(s, v)) out.push_back(v);
    return out;
}

bool ModelGame::AnyTappable() const {
    const State& s = impl_->state;
    if (impl_->board.Lost(s)) return false;
    const int n = static_cast<int>(impl_->board.model().vehicles.size());
    for (int v = 0; v < n; ++v)
        if (impl_->board.CanTap(s, v)) return true;
    return false;
}

ColorEnum ModelGame::Head() const {
    const Model& m = impl_->board.model();
    const auto q = static_cast<std::size_t>(impl_->state.q);
    // After the last passenger there is no head, hence `none`.
    return q < m.queue.size() ? m.queue[q] : ColorEnum::none;
}

bool ModelGame::Tap(int vehicle) {
    const Model& m = impl_->board.model();
    State& s = impl_->state;
    if (vehicle < 0 || vehicle >= static_cast<int>(m.vehicles.size()) || impl_->board.Lost(s) ||
        !impl_->board.CanTap(s, vehicle))
        return false;
    impl_->board.Tap(s, vehicle);
    return true;
}

bool ModelGame::Won() const { return impl_->board.Won(impl_->state); }
int ModelGame::boarded() const { return impl_->state.q; }
int ModelGame::parked() const { return impl_->state.parkedCount; }
const Model& ModelGame::model() const { return impl_->board.model(); }

std::vector<std::string> TapTargets(const Model& model, const std::vector<int>& taps) {
    std::vector<std::string> out;
    // at() throws for an index outside the model instead of reading past the end.
    for (int v : taps) out.push_back(model.vehicles.at(v).path);
    return out;
}

// ---------------------------------------------------------------------------
// Playing a line in the game

bool BoardAtRest(Engine& engine) { return BoardState::AtRest(engine); }

namespace {
bool LevelWon() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->GetAlreaduCalled();
}
// gameOver alone isn't a loss: it is also set while the level start locks input, and it may come
// with a win.
bool LevelLost() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->gameOver && !gm->GetAlreaduCalled();
}
}  // namespace

// Steps the engine until a win, a loss, the time limit, a stop from afterStep or a tap that input
// refuses. A tap is sent after the board has rested for settleSteps steps in a row.
ReplayResult Replay(FixedStepRunner& runner, const std::vector<std::string>& targets, const ReplayOptions& options) {
    ReplayResult out;
    Engine& engine = runner.engine();
    // Rounded, since a float quotient may fall just short of a whole step, and at least 1. With
    // 120 steps a second, 0.25 s gives 30.
    const int settleSteps = std::max(1, static_cast<int>(std::lround(options.settleSeconds / Engine::kFixedStep)));
    const double limit = options.limitSeconds;
    int rest = 0;
    std::size_t next = 0;
    bool opened = false;  // the input lock of the level start has been lifted
    int after = 0;        // steps run since the last tap
    while (engine.clock().realTime < limit) {
        runner.StepOnce();
        ++after;
        // Once a broken invariant is found the checks stop, so the first one is reported.
        if (options.checkInvariants && !out.brokenInvariant) out.brokenInvariant = FirstBrokenInvariant(engine);
        // Asked before the win and loss tests, so a stop here leaves both flags unset.
        if (options.afterStep && !options.afterStep()) break;
        GameManager* gm = GameManager::instance.get();
        if (gm && !gm->gameOver) opened = true;
        if (LevelWon()) {
            out.won = true;
            break;
        }
        if (opened && LevelLost()) {
            out.lost = true;
            break;
        }
        // Any movement sets the count back to zero, so brief pauses between movements don't add
        // up.
        rest = (opened && BoardAtRest(engine)) ? rest + 1 : 0;
        if (rest < settleSteps) continue;
        if (next < targets.size()) {
            // Queued now, delivered at the start of the next step.
            double at = engine.clock().realTime + Engine::kFixedStep;
            if (!engine.input().QueueScriptedTap(targets[next])) break;
            out.timeline.push_back({std::round(at * 1e6) / 1e6, targets[next], static_cast<int>(next) + 1});
            ++next;
            ++out.tapsDelivered;
            // The next tap needs a full new period of rest.
            rest = 0;
            after = 0;
        } else if (after > 5 * 120) {
            // Nothing left to tap and the board has rested long past the loss test's wait.
            break;
        }
    }
    return out;
}

std::string TapScriptText(const std::vector<ScriptedTap>& timeline) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(4);
    // Four decimals resolve far less than one step of 1/120 s, about 0.0083.
    for (const ScriptedTap& t : timeline) out << t.seconds << " " << t.target << "\n";
    return out.str();
}

}  // namespace clearlot::levels

namespace clearlot::levels {

// Loads the scene under the given seed, so colours and queue are those the game itself draws. Any
// failure returns early with `error` filled in and without setting `ok`.
SeedRun SolveSeed(IAssetSource& assets, const std::string& sceneText, const std::string& label, std::uint64_t seed,
                  const SolveOptions& options) {
    SeedRun out;
    FixedStepRunner runner(seed);
    if (!LoadLevelScene(runner, assets, sceneText, label, &out.error)) return out;
    auto model = ReadModel(runner.engine(), &out.error);
    if (!model) return out;
    out.model = std::move(*model);
    out.solution = Solve(out.model, options);
    out.ok = true;
    return out;
}

std::optional<LevelModels> LevelModels::Read(IAssetSource& assets, const std::string& sceneText,
                                             const std::string& label, std::string* error) {
    // The seed doesn't matter here, since ForSeed replaces the colours and the queue.
    FixedStepRunner runner(1);
    if (!LoadLevelScene(runner, assets, sceneText, label, error)) return std::nullopt;
    auto model = ReadModel(runner.engine(), error);
    if (!model) return std::nullopt;
    LevelModels out;
    out.base_ = std::move(*model);
    // ReadModel takes the set's vehicles in this order, skipping empty places.
    const VehicleController& vc = *VehicleController::instance.get();
    // Colours are dealt by place in the full list, empty places included. For A, empty, B the
    // places are 0 and 2, so B takes the third colour, not the second.
    for (std::size_t i = 0; i < vc.vehicles.size(); ++i)
        if (vc.vehicles[i].get()) out.place_.push_back(static_cast<int>(i));
    // Read while `runner` still exists, because the manager belongs to its scene.
    const PlayerManager& pm = *PlayerManager::instance.get();
    out.canShuffle_ = pm.canShuffle;
    out.shuffleIntensity_ = pm.shuffleIntensity;
    return out;
}

// Repeats the game's draws from the same named random streams. Garages, lanes and seats come
// unchanged from the base model.
Model LevelModels::ForSeed(std::uint64_t seed) const {
    RandomService random(seed);
    Rng colorRng = random.Stream(kCreationColorStream);
    const std::vector<ColorEnum> colors = CreationColorOrder(colorRng);
    Model m = base_;
    // One passenger per seat in the set's order, as the queue makes them.
    std::vector<ColorEnum> queue;
    for (std::size_t k = 0; k < m.vehicles.size(); ++k) {
        ModelVehicle& v = m.vehicles[k];
        // The colour list repeats: with seven colours, place 9 takes colours[2].
        v.color = colors[static_cast<std::size_t>(place_[k]) % colors.size()];
        // Seats of 4 and 6 give ten passengers, the first four in the first vehicle's colour. The
        // order of the vehicles therefore matters before the shuffle.
        queue.insert(queue.end(), static_cast<std::size_t>(std::max(v.seats, 0)), v.color);
    }
    if (canShuffle_) {
        // Created at the first request and then kept, so later requests continue the same
        // sequence.
        std::optional<Rng> queueRng;
        queue = queue_order::ShuffleBasedOnColor(
            queue, PlayerManager::ClampIntensity(shuffleIntensity_), [](ColorEnum c) { return c; },
            [&]() -> Rng& {
                if (!queueRng) queueRng = random.Stream(queue_order::kStream);
                return *queueRng;
            });
    }
    m.queue = std::move(queue);
    return m;
}

// Solves from the derived model without an engine, so there is no step here that can fail and `ok`
// is always set.
SeedRun SolveSeed(const LevelModels& level, std::uint64_t seed, const SolveOptions& options) {
    SeedRun out;
    out.model = level.ForSeed(seed);
    out.solution = Solve(out.model, options);
    out.ok = true;
    return out;
}

}  // namespace clearlot::levels
