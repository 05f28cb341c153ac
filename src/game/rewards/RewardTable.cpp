/*
 * Stores and runs reward payouts in one shared array, indexed by the reward's number.
 */
#include "game/rewards/RewardTable.h"

namespace clearlot {

void RewardTable::Register(AdStates reward, std::function<void(Engine&)> payout) {
    // A negative value becomes a huge index, so the single bounds check covers both ends.
    const auto index = static_cast<std::size_t>(reward);
    if (index < payouts_.size()) payouts_[index].Set(std::move(payout));
}

void RewardTable::Pay(AdStates reward, Engine& engine) {
    const auto index = static_cast<std::size_t>(reward);
    if (index < payouts_.size()) payouts_[index](engine);
}

bool RewardTable::Registered(AdStates reward) {
    const auto index = static_cast<std::size_t>(reward);
    return index < payouts_.size() && payouts_[index].installed();
}

}  // namespace clearlot
