#pragma once
// Every shared manager of the game, in one table: how it is reached, how it
// takes its slot when a second one is created, where it lives, and what the
// game loses without it. Game code reaches a manager only through the static
// name given here; the scene audit walks this table.
//
//   manager               reached as                         when a second one is created
//   GameManager           GameManager::instance              overwrites: the newest wins
//   VehicleController     VehicleController::instance        overwrites
//   ParkingManager        ParkingManager::Instance()         keeps the first while it lives
//   PlayerManager         PlayerManager::instance            overwrites
//   SoundController       SoundController::Instance          overwrites
//   EffectsManager        EffectsManager::instance           overwrites
//   Helper                Helper::instance                   overwrites
//   UIManager             UIManager::instance                overwrites
//   PauseMenu             PauseMenu::instance                overwrites
//   PowerUps              PowerUps::Instance()               keeps the first while it lives
//   HelicopterController  HelicopterController::Instance()   keeps the first while it lives
//   CoinsManager          CoinsManager::Instance()           keeps the first while it lives
//   ShopManager           ShopManager::Instance()            keeps the first while it lives
//   LevelMapInstantiator  LevelMapInstantiator::Instance()   keeps the first while it lives
//   GiftBox               GiftBox::instance                  overwrites
//   Launcher              Launcher::Instance()               keeps the first
//   AnalyticsReporter     AnalyticsReporter::instance()      keeps the first; a copy stays idle
//   MyAdsManager          MyAdsManager::instance             keeps the first; a copy is destroyed
//
// "Keeps the first while it lives" is the Singleton base: a manager destroyed
// with its scene frees the slot for the next scene's. The launch scene's
// managers (Launcher, AnalyticsReporter, MyAdsManager) survive scene loads.
// Whoever reaches a manager that is absent does nothing; the table says what
// that silence costs.
#include <string_view>
#include <vector>

namespace clearlot {

class Component;
class Engine;

enum class ManagerRule { Overwrites, KeepsFirst };
// The scene a manager comes with: a level's managers are audited once a
// level is in; the others belong to the map or to the launch scene.
enum class ManagerHome { Level, Tutorial, Map, Launch };

struct ManagerEntry {
    std::string_view name;  // the component kind, as scene files name it
    ManagerRule rule;
    ManagerHome home;
    std::string_view disables;  // what the game loses when it is missing
    Component* (*current)();    // the manager its static name gives now, or null
};

const std::vector<ManagerEntry>& Managers();

}  // namespace clearlot
