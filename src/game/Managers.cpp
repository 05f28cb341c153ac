/*
 * Holds one row for each shared manager: its name, how a second instance is treated, the kind of
 * scene it belongs to, what is lost without it, and a function that fetches the current one.
 * ReportMissingManagers walks the rows, keeps those with the Level home, calls the function and
 * turns an empty result into a warning. The rows describe the managers and do not enforce
 * anything: the overwrite or keep-first rule is carried out by each manager itself, so a change
 * there has to be copied here.
 */
#include "game/Managers.h"

#include "game/ads/MyAdsManager.h"
#include "game/analytics/AnalyticsReporter.h"
#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/VehicleController.h"
#include "game/feedback/EffectsManager.h"
#include "game/feedback/Helper.h"
#include "game/feedback/SoundController.h"
#include "game/passengers/PlayerManager.h"
#include "game/powerups/HelicopterController.h"
#include "game/powerups/PowerUps.h"
#include "game/progression/CoinsManager.h"
#include "game/progression/GiftBox.h"
#include "game/progression/Launcher.h"
#include "game/progression/LevelMapInstantiator.h"
#include "game/progression/ShopManager.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/UIManager.h"

namespace clearlot {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. It stores functions instead of pointers because managers come and go with their
// scenes; each call to current gives the manager of that moment, or null.
const std::vector<ManagerEntry>& Managers() {
    using R = ManagerRule;
    using H = ManagerHome;
    // Fields follow the order of ManagerEntry: name, rule, home, disables, current. The disables
    // text is printed after "no NAME in the scene: ", so it is a lower-case clause without a full
    // stop. The lambdas capture nothing, which lets them convert to the plain function pointer the
    // entry stores. MyAdsManager is read through its instance handle and not through
    // Instance(engine), which would search the scene and claim the slot as a side effect.
    static const std::vector<ManagerEntry> table{
        {"GameManager", R::Overwrites, H::Level, "the level is never won or lost, and no tap is ever locked out",
         []() -> Component* { return GameManager::instance.get(); }},
        {"VehicleController", R::Overwrites, H::Level, "no vehicle is coloured and no passenger is made",
         []() -> Component* { return VehicleController::instance.get(); }},
        {"ParkingManager", R::KeepsFirst, H::Level, "every tap on a vehicle answers no_slot",
         []() -> Component* { return ParkingManager::Instance(); }},
        {"PlayerManager", R::Overwrites, H::Level, "no passenger queues or boards",
         []() -> Component* { return PlayerManager::instance.get(); }},
        {"SoundController", R::Overwrites, H::Level, "no clip of the level plays",
         []() -> Component* { return SoundController::Instance.get(); }},
        {"EffectsManager", R::Overwrites, H::Level, "a blocked vehicle shows no hit effect",
         []() -> Component* { return EffectsManager::instance.get(); }},
        {"UIManager", R::Overwrites, H::Level, "no win, loss or hint panel shows, and no button of the level answers",
         []() -> Component* { return UIManager::instance.get(); }},
        {"PauseMenu", R::Overwrites, H::Level, "the level cannot be paused and the switches are out of reach",
         []() -> Component* { return PauseMenu::instance.get(); }},
        {"PowerUps", R::KeepsFirst, H::Level, "no power-up can be chosen, paid for or used",
         []() -> Component* { return PowerUps::Instance(); }},
        {"HelicopterController", R::KeepsFirst, H::Level, "the helicopter power-up lifts nothing",
         []() -> Component* { return HelicopterController::Instance(); }},
        {"CoinsManager", R::KeepsFirst, H::Level, "the coin counter stays blank (coins are still stored)",
         []() -> Component* { return CoinsManager::Instance(); }},
        {"ShopManager", R::KeepsFirst, H::Level, "power-ups cannot be paid for and the coin video pays nothing",
         []() -> Component* { return ShopManager::Instance(); }},
        {"Helper", R::Overwrites, H::Tutorial, "the tutorial's taps are not guided",
         []() -> Component* { return Helper::instance.get(); }},
        {"LevelMapInstantiator", R::KeepsFirst, H::Map, "the map shows no level markers",
         []() -> Component* { return LevelMapInstantiator::Instance(); }},
        {"GiftBox", R::Overwrites, H::Map, "the tripled gift pays nothing",
         []() -> Component* { return GiftBox::instance.get(); }},
        {"Launcher", R::KeepsFirst, H::Launch, "the launch scene starts no level",
         []() -> Component* { return Launcher::Instance().get(); }},
        {"AnalyticsReporter", R::KeepsFirst, H::Launch, "no analytics event is reported",
         []() -> Component* { return AnalyticsReporter::instance().get(); }},
        {"MyAdsManager", R::KeepsFirst, H::Launch, "no ad is shown and no rewarded video pays",
         []() -> Component* { return MyAdsManager::instance.get(); }},
    };
    return table;
}

}  // namespace clearlot
