/*
 * Builds the passenger queue and keeps it moving towards the parked vehicles. InstantiatePlayers
 * makes one passenger per seat, and PlayerMovement, a frame later, orders them and splits them
 * into a visible queue and a hidden reserve. AnyCarColorMatched offers the head passenger to the
 * parked vehicles whenever OnNewVehArrived is raised. RepositionPlayers then takes a passenger
 * out, closes the gap and runs the same test for the new head. The three lists must stay in step:
 * playersInScene holds the visible passengers followed by the reserve, in the same order.
 */
#include "game/passengers/PlayerManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "game/board/EventManager.h"
#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/TurnRules.h"
#include "game/board/Vehicle.h"
#include "game/passengers/Player.h"
#include "game/passengers/QueueOrder.h"

namespace clearlot {

namespace {
// Erases the first entry that refers to p and keeps the order of the rest; a passenger not in the
// list leaves it unchanged.
void Remove(std::vector<Handle<Player>>& list, const Player* p) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Handle<Player>& h) { return h.get() == p; });
    if (it != list.end()) list.erase(it);
}
}  // namespace

float PlayerManager::ClampIntensity(float intensity) {
    if (!(intensity >= 0.0f)) return 0.0f;  // also NaN
    return intensity > 1.0f ? 1.0f : intensity;
}

// The stream is fetched once and then kept, so successive shuffles continue one sequence instead
// of starting it again.
Rng& PlayerManager::Random() {
    if (!rngReady_) {
        rng_ = engine().random().Stream(queue_order::kStream);
        rngReady_ = true;
    }
    return rng_;
}

void PlayerManager::OnCreate() {
    instance = Handle<PlayerManager>(this);
    GeneratePoints();
}

// The callback captures this, so OnDisable has to remove it under the same key.
void PlayerManager::OnEnable() {
    EventManager::OnNewVehArrived.Subscribe(this, [this] { AnyCarColorMatched(); });
}

void PlayerManager::OnDisable() { EventManager::OnNewVehArrived.Unsubscribe(this); }

// Fills allPoints from the head of the queue backwards: pick, 12 points, midPoint, 9 points,
// spawn, which makes 1 + 12 + 1 + 9 + 1 = 24, or kVisibleQueue. PlayerMovement indexes allPoints
// without a bounds check, so changing either count means changing kVisibleQueue too.
void PlayerManager::GeneratePoints() {
    if (!spawnPoint || !pickPoint) {
        engine().log().Error("PlayerManager \"" + object().Path() + "\": needs both spawnPoint and pickPoint");
        // Still 24 entries, all on one spot, so that indexing by queue position stays valid.
        allPoints.assign(kVisibleQueue, spawnPoint ? spawnPoint->position()
                                                   : (pickPoint ? pickPoint->position() : object().position()));
        return;
    }
    Vec3 spawn = spawnPoint->position();
    Vec3 pick = pickPoint->position();
    // The corner of the L: the x of the spawn with the height and depth of the pick point. It
    // lands at index 13.
    midPoint = {spawn.x, pick.y, pick.z};
    pointsBetweenMidAndPick = GeneratePointsBetween(pick, midPoint, 12);
    pointsBetweenMidAndSpawn = GeneratePointsBetween(midPoint, spawn, 9);
    allPoints.clear();
    allPoints.push_back(pick);
    allPoints.insert(allPoints.end(), pointsBetweenMidAndPick.begin(), pointsBetweenMidAndPick.end());
    allPoints.push_back(midPoint);
    allPoints.insert(allPoints.end(), pointsBetweenMidAndSpawn.begin(), pointsBetweenMidAndSpawn.end());
    allPoints.push_back(spawn);
}

// Returns evenly spaced points strictly between the two ends, which the caller adds itself. With
// 12 points t runs from 1/13 to 12/13.
std::vector<Vec3> PlayerManager::GeneratePointsBetween(Vec3 start, Vec3 end, int numberOfPoints) {
    std::vector<Vec3> out;
    for (int i = 1; i <= numberOfPoints; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(numberOfPoints + 1);
        t = std::clamp(t, 0.0f, 1.0f);
        out.push_back(start + (end - start) * t);
    }
    return out;
}

// Passengers are created vehicle by vehicle in matching colours, so every seat has a passenger of
// its colour before any shuffle.
void PlayerManager::InstantiatePlayers(const std::vector<Handle<Vehicle>>& vehicles) {
    if (!PlayerTemplate || !spawnPoint) {
        engine().log().Error("PlayerManager \"" + object().Path() +
                             "\": needs PlayerTemplate and spawnPoint to create passengers");
        return;
    }
    for (const auto& v : vehicles) {
        if (!v) continue;
        for (int s = 0; s < v->SeatCount(); ++s) {
            SceneObject& copy = engine().Instantiate(*PlayerTemplate, spawnPoint.get());
            Player* p = copy.GetComponent<Player>();
            if (!p) {
                engine().log().Error("PlayerManager \"" + object().Path() + "\": PlayerTemplate carries no Player");
                engine().Destroy(copy);
                return;
            }
            p->ChangeColor(v->vehicleColor);
            playersInScene.emplace_back(p);
            createdPlayers_.emplace_back(p);
        }
    }
    StartRoutine(PlayerMovement());
}

// Orders the queue, hides everyone, then shows the first 24 and walks them in. playersInScene
// keeps the whole order, while totalPlayerList shrinks to those still waiting out of sight.
Routine PlayerManager::PlayerMovement() {
    co_await NextFrame();
    if (canShuffle) playersInScene = ShufflePlayerListBasedOnColor(playersInScene, shuffleIntensity);
    totalPlayerList = playersInScene;
    layoutStarted_ = true;
    for (auto& p : totalPlayerList)
        if (p) p->object().SetActive(false);
    for (int n = 0; n < kVisibleQueue; ++n) {
        if (totalPlayerList.empty()) break;
        activePlayerList.push_back(totalPlayerList.front());
        totalPlayerList.erase(totalPlayerList.begin());
    }
    for (std::size_t i = 0; i < activePlayerList.size(); ++i) {
        Player* p = activePlayerList[i].get();
        if (!p) continue;
        p->object().SetActive(true);
        p->SetWalk(true);
        // Staggers the start by 0.15 s per place: the head leaves at once, entry 23 after 3.45 s.
        float delay = static_cast<float>(i) * 0.15f;
        // Places 0 to 13 lie on the pick leg, corner included, so these passengers are given
        // midPoint to turn at; places 14 to 23 lie on the spawn leg.
        if (i <= 13) StartRoutine(p->MoveToSlot1(midPoint, pickPoint.get(), allPoints[i], delay));
        else StartRoutine(p->MoveToSlot2(allPoints[i], delay));
    }
}

std::vector<Handle<Player>> PlayerManager::ShufflePlayerListBasedOnColor(const std::vector<Handle<Player>>& list,
                                                                         float intensity) {
    // The colour is read through the handle, so passengers that are gone are dropped first and the
    // result may be shorter than the input.
    std::vector<Handle<Player>> present;
    for (const auto& p : list)
        if (p) present.push_back(p);
    return queue_order::ShuffleBasedOnColor(
        present, ClampIntensity(intensity), [](const Handle<Player>& p) { return p->color; },
        [this]() -> Rng& { return Random(); });
}

std::vector<Handle<Player>>& PlayerManager::ShuffleWithIntensity(std::vector<Handle<Player>>& list, float intensity) {
    // Below 0 the draw would reach positions already settled, above 1 past the end.
    queue_order::ShuffleWithIntensity(list, ClampIntensity(intensity), [this]() -> Rng& { return Random(); });
    return list;
}

// Looks for a parked vehicle that takes the head passenger. The first one accepted ends the search
// with isColormatched still set; if none accepts, or the queue is empty, the flag is cleared and
// the loss test starts.
void PlayerManager::AnyCarColorMatched() {
    ParkingManager* pm = ParkingManager::Instance();
    if (!pm || pm->parkedVehicles.empty()) return;
    // A copy: boarding may not change the lot, but a vehicle that cannot seat
    // the head after all must not end the search.
    std::vector<Handle<Vehicle>> parked = pm->parkedVehicles;
    // A gone vehicle seats nobody; a full one counts as having no seat left.
    const int count = static_cast<int>(parked.size());
    std::vector<std::uint8_t> colors(parked.size()), seatsLeft(parked.size());
    for (std::size_t i = 0; i < parked.size(); ++i)
        if (Vehicle* v = parked[i].get()) {
            colors[i] = static_cast<std::uint8_t>(v->vehicleColor);
            seatsLeft[i] = v->isFull ? 0 : 1;
        }
    Player* head = activePlayerList.empty() ? nullptr : activePlayerList.front().get();
    if (head) {
        const auto wanted = static_cast<std::uint8_t>(head->color);
        // After a refusal the search resumes at i + 1, so no vehicle is tried twice; an index of
        // count ends it.
        for (int i = turn_rules::FirstToBoard(wanted, colors.data(), seatsLeft.data(), count); i < count;
             i = turn_rules::FirstToBoard(wanted, colors.data(), seatsLeft.data(), count, i + 1)) {
            isColormatched = true;
            if (head->MoveToTruck(parked[static_cast<std::size_t>(i)].get(), true)) return;
        }
    }
    isColormatched = false;
    // Restarting the routine keeps a single loss test waiting, begun after the latest failed
    // search.
    if (_rout.IsRunning()) StopRoutine(_rout);
    if (GameManager* gm = GameManager::instance.get()) _rout = StartRoutine(gm->CheckIfGameOver());
}

// Drops the passenger from all three lists, brings one from the reserve to the tail if fewer than
// 24 remain visible, and sends everyone to the point of their new index.
Routine PlayerManager::RepositionPlayers(Player* player) {
    Remove(playersInScene, player);
    Remove(activePlayerList, player);
    Remove(totalPlayerList, player);
    if (!totalPlayerList.empty() && activePlayerList.size() <= 23) {
        Handle<Player> next = totalPlayerList.front();
        activePlayerList.push_back(next);
        if (next) next->object().SetActive(true);
        totalPlayerList.erase(totalPlayerList.begin());
    }
    for (std::size_t i = 0; i < activePlayerList.size() && i < allPoints.size(); ++i) {
        Player* q = activePlayerList[i].get();
        if (!q) continue;
        SceneObject& qo = q->object();
        q->SetWalk(true);
        Vec3 from = qo.position();
        Vec3 to = allPoints[i];
        // The tween can outlast the passenger, so its callback holds a handle rather than the raw
        // pointer.
        Handle<Player> qh(q);
        tween::MoveTo(qo, to, 0.1).OnComplete([qh] {
            if (qh) qh->SetWalk(false);
        });
        Vec3 d = to - from;
        // Someone already standing on the point has no direction to look in, hence the identity
        // rotation.
        Quat facing = d.length() > 0.00001f ? Quat::LookRotation(d, Vec3::up()) : Quat::identity();
        tween::RotateTo(qo, facing.eulerAngles(), 0.2);
        qo.SetActive(true);
    }
    Handle<PlayerManager> self(this);
    // Matches the 0.1 s of the move, so the new head is tested once it should have arrived. The
    // manager may be gone by then, hence the handle.
    co_await WaitSeconds(0.1);
    if (self) self->AnyCarColorMatched();
}

// Shuffles only the leading part of playersInScene in place: with 10 passengers and intensity 0.5,
// places 0 to 4 each swap with a partner drawn from their own place onward.
void PlayerManager::ShufflePlayerList() {
    int n = static_cast<int>(playersInScene.size());
    int k = static_cast<int>(std::floor(ClampIntensity(shuffleIntensity) * static_cast<float>(n)));
    for (int i = 0; i < k; ++i) {
        int j = Random().Range(i, n);
        std::swap(playersInScene[i], playersInScene[j]);
    }
}

// Moves the queue up as if the first posCount passengers had left, without removing them: with
// posCount 2, entry 2 walks to point 0 and entry 3 to point 1.
void PlayerManager::UpdatePlayerPos(int posCount) {
    if (activePlayerList.empty()) return;
    if (posCount < 0) {
        engine().log().Error("UpdatePlayerPos: position " + std::to_string(posCount) +
                             " is before the head of the queue");
        return;
    }
    if (!totalPlayerList.empty()) {
        Handle<Player> next = totalPlayerList.front();
        activePlayerList.push_back(next);
        totalPlayerList.erase(totalPlayerList.begin());
        if (next) next->object().SetActive(true);
    }
    for (int i = 0; posCount + i < static_cast<int>(activePlayerList.size()) && i < static_cast<int>(allPoints.size());
         ++i) {
        Player* p = activePlayerList[static_cast<std::size_t>(posCount + i)].get();
        if (!p) continue;
        tween::MoveTo(p->object(), allPoints[static_cast<std::size_t>(i)], 0.1);
        if (i <= 14 && pickPoint) p->object().SetRotation(pickPoint->rotation());
    }
}

}  // namespace clearlot
