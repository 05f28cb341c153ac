/*
 * Cross-checks the board's records against each other and reports the first mismatch by name.
 * FirstBrokenInvariant finds the managers through their static names, hands them to
 * CheckPassengers and CheckSlots, and then compares the time scale with the pause panel and the
 * ads. A manager that is absent skips the checks that need it. Nothing is changed, so the checks
 * can run between any two steps.
 */
#include "game/Invariants.h"

#include <algorithm>
#include <map>
#include <set>

#include "game/ads/MyAdsManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "engine/Engine.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/screens/PauseMenu.h"

namespace clearlot {

namespace {

// Empty handles are passed over, so two of them do not count as a duplicate.
bool HasDuplicates(const std::vector<Handle<Player>>& list) {
    std::set<const Player*> seen;
    for (auto& p : list)
        if (p && !seen.insert(p.get()).second) return true;
    return false;
}

std::optional<std::string> CheckPassengers(const VehicleController* vc, const PlayerManager* pm) {
    if (vc) {
        // Waiting passengers add and free seats subtract, so each colour must end at 0. Three red
        // passengers and one red vehicle with 4 seats, 1 of them handed out, give 3 - (4 - 1) = 0.
        // A colour with seats but no passengers ends below 0 and fails as well.
        std::map<ColorEnum, int> balance;
        for (auto& p : pm->playersInScene)
            if (p) ++balance[p->color];
        for (auto& v : vc->seatedVehicles())
            if (v) balance[v->vehicleColor] -= v->SeatCount() - v->playersInSeat;
        for (auto& [color, n] : balance)
            if (n != 0) return std::string("passengers_match_free_seats");
    }
    if (HasDuplicates(pm->playersInScene) || HasDuplicates(pm->activePlayerList) || HasDuplicates(pm->totalPlayerList))
        return std::string("passenger_in_one_place");
    std::set<const Player*> waiting;
    for (auto& p : pm->playersInScene)
        if (p) waiting.insert(p.get());
    for (auto& p : pm->createdPlayers()) {
        if (!p) return std::string("passenger_in_one_place");
        // count gives 0 or 1 for a set, so equality catches both bad cases: 1 and boarded means in
        // both places, 0 and not boarded means in neither.
        if (waiting.count(p.get()) == p->HasBoarded()) return std::string("passenger_in_one_place");
    }
    // Comparing whole vectors checks order as well as membership, which a comparison of sets would
    // miss.
    if (pm->LayoutStarted()) {
        std::vector<const Player*> joined;
        for (auto& p : pm->activePlayerList) joined.push_back(p.get());
        for (auto& p : pm->totalPlayerList) joined.push_back(p.get());
        std::vector<const Player*> all;
        for (auto& p : pm->playersInScene) all.push_back(p.get());
        if (joined != all) return std::string("queue_lists_agree");
    } else if (!pm->activePlayerList.empty() || !pm->totalPlayerList.empty()) {
        return std::string("queue_lists_agree");
    }
    if (pm->activePlayerList.size() > static_cast<std::size_t>(PlayerManager::kVisibleQueue))
        return std::string("visible_queue_at_most_24");
    return std::nullopt;
}

// Counts holders from the vehicles' side, then compares that with what each slot says of itself,
// so a flag left set or cleared by mistake shows up.
std::optional<std::string> CheckSlots(const Engine& engine, const ParkingManager* lot) {
    std::map<const ParkingSlots*, int> holders;
    for (Vehicle* v : engine.FindObjectsOfType<Vehicle>(true))
        if (v->HoldsSlotReservation()) ++holders[v->slot.get()];
    std::vector<const ParkingSlots*> known;
    for (auto& s : lot->slots) known.push_back(s.get());
    for (auto& s : lot->lockedSlots) known.push_back(s.get());
    for (auto& [slot, n] : holders)
        if (n > 1) return std::string("slot_reserved_twice");
    // Locked slots are checked too. A slot without a holder must read as free.
    for (const ParkingSlots* s : known) {
        if (!s) continue;
        auto it = holders.find(s);
        bool held = it != holders.end() && it->second == 1;
        if (s->isOccupied != held) return std::string("slot_occupancy_matches_holder");
    }
    std::set<const Vehicle*> parked;
    std::set<const ParkingSlots*> parkedSlots;
    for (auto& v : lot->parkedVehicles) {
        if (!v) continue;
        if (!parked.insert(v.get()).second) return std::string("vehicle_parked_twice");
        // A parked vehicle without a slot passes; only slots that are set can clash.
        if (v->slot && !parkedSlots.insert(v->slot.get()).second) return std::string("vehicle_parked_twice");
    }
    return std::nullopt;
}

}  // namespace

// The order decides which name is reported when several rules are broken at once: passengers,
// slots, then time.
std::optional<std::string> FirstBrokenInvariant(const Engine& engine) {
    const PlayerManager* pm = PlayerManager::instance.get();
    const VehicleController* vc = VehicleController::instance.get();
    if (pm)
        if (auto broken = CheckPassengers(vc, pm)) return broken;
    if (const ParkingManager* lot = ParkingManager::Instance())
        if (auto broken = CheckSlots(engine, lot)) return broken;
    // Without an orchestrator (a level started on its own) no ad can explain a pause either
    // way; the launch scene always brings one.
    // The player's own pause stops time too, and says so.
    const PauseMenu* pause = PauseMenu::instance.get();
    if (pause && pause->IsOpen() && engine.timeScale() != 0) return std::string("pause_holds_game_time");
    if (const MyAdsManager* ads = MyAdsManager::instance.get())
        if (engine.timeScale() == 0 && !ads->RewardedAdOpen() && !(pause && pause->IsOpen()))
            return std::string("time_stopped_only_during_rewarded_ad");
    return std::nullopt;
}

}  // namespace clearlot
