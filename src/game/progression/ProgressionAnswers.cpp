/*
 * Connects the board's win and two video rewards to the classes that act on them.
 */
#include "game/progression/ProgressionAnswers.h"

#include "game/board/BoardHooks.h"
#include "game/progression/GiftBox.h"
#include "game/progression/LevelManager.h"
#include "game/progression/ShopManager.h"
#include "game/rewards/RewardTable.h"

namespace clearlot {

void InstallProgressionAnswers() {
    BoardHooks::levelWon.Set([](Engine& engine) { LevelManager::LevelProgressed(engine); });
    // The gift box is looked up when the reward is paid, not at installation, so the entry
    // outlives scene changes; without one, nothing happens.
    RewardTable::Register(AdStates::claim3XCoins, [](Engine&) {
        if (GiftBox* gift = GiftBox::instance.get()) gift->ClaimWithAds();
    });
    RewardTable::Register(AdStates::coins, [](Engine&) {
        if (ShopManager* shop = ShopManager::Instance()) shop->AwardReward();
    });
}

}  // namespace clearlot
