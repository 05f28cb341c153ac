/*
 * Makes the game known to an engine in two stages. First each component kind is registered, so
 * that a scene file can create it by name; then the subsystems install their answers, the handlers
 * through which lower subsystems reach higher ones without including them. The FixedStepRunner
 * constructor runs this before Start loads any scene, and both stages have to be done by then.
 */
#include "game/GameRegistry.h"

#include "engine/ComponentRegistry.h"
#include "game/ads/AdsAnswers.h"
#include "game/ads/MyAdsManager.h"
#include "game/analytics/AnalyticsReporter.h"
#include "game/board/BoardAnswers.h"
#include "game/board/EventManager.h"
#include "game/board/GameManager.h"
#include "game/board/Garage.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/feedback/Aids.h"
#include "game/feedback/EffectsManager.h"
#include "game/feedback/Helper.h"
#include "game/feedback/SoundController.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/powerups/HelicopterController.h"
#include "game/powerups/PowerUps.h"
#include "game/powerups/PowerUpsAnswers.h"
#include "game/powerups/PowerUpsIntro.h"
#include "game/progression/CoinsManager.h"
#include "game/progression/GiftBox.h"
#include "game/progression/Launcher.h"
#include "game/progression/LevelManager.h"
#include "game/progression/LevelMapInstantiator.h"
#include "game/progression/ProgressionAnswers.h"
#include "game/progression/RateUsController.h"
#include "game/progression/ShopManager.h"
#include "game/screens/ButtonAction.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/ScreenLayout.h"
#include "game/screens/ScreensAnswers.h"
#include "game/screens/TutorialSetup.h"
#include "game/screens/UIManager.h"

namespace clearlot {

// A new component kind needs a line here, or scene files cannot name it. Every kind listed in the
// Managers() table also appears below, and the names in that table are the ones scene files use,
// so renaming a manager class touches both places.
void RegisterGameComponents(ComponentRegistry& registry) {
    registry.Register<EventManager>();
    registry.Register<VehicleController>();
    registry.Register<Vehicle>();
    registry.Register<ParkingManager>();
    registry.Register<ParkingSlots>();
    registry.Register<Garage>();
    registry.Register<GameManager>();
    registry.Register<PlayerManager>();
    registry.Register<Player>();
    registry.Register<PowerUps>();
    registry.Register<HelicopterController>();
    registry.Register<PowerUpsIntro>();
    registry.Register<UIManager>();
    registry.Register<SoundController>();
    registry.Register<EffectsManager>();
    registry.Register<Helper>();
    registry.Register<TutorialSetup>();
    registry.Register<BoardLayout>();
    registry.Register<CameraFit>();
    registry.Register<PauseMenu>();
    registry.Register<EffectClock>();
    registry.Register<TextMirror>();
    registry.Register<LevelManager>();
    // Registered like any other kind although it outlives its scene: surviving a scene load is
    // something the manager asks for at run time, not a property of its registration.
    registry.Register<MyAdsManager>();
    registry.Register<AnalyticsReporter>();
    registry.Register<RateUsController>();
    registry.Register<Launcher>();
    registry.Register<CoinsManager>();
    registry.Register<ShopManager>();
    registry.Register<LevelMapInstantiator>();
    registry.Register<GiftBox>();
    registry.Register<BillBoard>();
    registry.Register<AudioManager>();
    registry.Register<FrameRateDisplay>();
    registry.Register<EnableComponentsInOrder>();
    registry.Register<ButtonAction>();

    // What each subsystem answers for those below it, from the bottom up.
    InstallBoardAnswers();
    InstallProgressionAnswers();
    InstallPowerUpsAnswers();
    // The ad answers read the level number from LevelManager, so ads depend on progression and
    // stand above it in this order. They look their manager up on each request and capture no
    // object, so they can be installed before a manager exists.
    InstallAdsAnswers();
    InstallScreensAnswers();
}

}  // namespace clearlot
