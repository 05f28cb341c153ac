/*
 * Fills the board's hooks and the reward table with small functions that forward to the power-up
 * panel or the helicopter. They look their object up when they are called, so the installation
 * needs neither to exist yet. With none present, the two questions answer false and the actions do
 * nothing.
 */
#include "game/powerups/PowerUpsAnswers.h"

#include "engine/Engine.h"
#include "game/board/BoardHooks.h"
#include "game/board/Vehicle.h"
#include "game/powerups/HelicopterController.h"
#include "game/powerups/PowerUps.h"
#include "game/rewards/RewardTable.h"

namespace clearlot {

void InstallPowerUpsAnswers() {
    BoardHooks::powerUpPanelOpen.Set([] {
        PowerUps* pu = PowerUps::Instance();
        return pu && pu->panel && pu->panel->activeInHierarchy();
    });
    BoardHooks::helicopterArmed.Set([] {
        PowerUps* pu = PowerUps::Instance();
        return pu && pu->currentPowerUp == PowerUp::Helicopter;
    });
    BoardHooks::helicopterPickUp.Set([](Vehicle& vehicle) {
        if (HelicopterController* heli = HelicopterController::Instance()) heli->PickUP(&vehicle);
    });
    BoardHooks::revived.Set([] {
        // A revive runs the same callback as the sort ad's payout below, so a change to
        // PlayerSort_CallBack reaches both.
        if (PowerUps* pu = PowerUps::Instance()) pu->PlayerSort_CallBack();
    });
    // The payouts find the panel of the running scene, where the request was made.
    RewardTable::Register(AdStates::PlayerSort, [](Engine& engine) {
        if (PowerUps* pu = engine.FindObjectOfType<PowerUps>()) pu->PlayerSort_CallBack();
    });
    RewardTable::Register(AdStates::CarShuffle, [](Engine& engine) {
        if (PowerUps* pu = engine.FindObjectOfType<PowerUps>()) pu->CarShuffle_CallBack();
    });
    RewardTable::Register(AdStates::Heli_VIP, [](Engine& engine) {
        if (PowerUps* pu = engine.FindObjectOfType<PowerUps>()) pu->Helicopte_Vip_CallBack();
    });
}

}  // namespace clearlot
