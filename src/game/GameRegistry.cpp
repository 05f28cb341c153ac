/*
 * Tells a component registry which component types exist, by one Register call per type, with the
 * type passed as the template argument. The included headers supply those types, and some supply
 * more than the one they are named after: BoardLayout, CameraFit and EffectClock, for example,
 * have no include of their own name. Nothing is stored here; what the calls record lives in the
 * registry passed in, so the caller decides which registry is filled and when.
 */
#include "game/GameRegistry.h"

#include "ads/MyAdsManager.h"
#include "analytics/AnalyticsReporter.h"
#include "board/EventManager.h"
#include "board/GameManager.h"
#include "board/Garage.h"
#include "board/ParkingManager.h"
#include "board/ParkingSlots.h"
#include "board/Vehicle.h"
#include "board/VehicleController.h"
#include "engine/ComponentRegistry.h"
#include "passengers/Player.h"
#include "passengers/PlayerManager.h"
#include "powerups/HelicopterController.h"
#include "powerups/PowerUps.h"
#include "powerups/PowerUpsIntro.h"
#include "presentation/EffectsManager.h"
#include "presentation/Helper.h"
#include "presentation/SoundController.h"
#include "presentation/TutorialSetup.h"
#include "presentation/UIManager.h"
#include "progression/LevelManager.h"
#include "presentation/Aids.h"
#include "presentation/PauseMenu.h"
#include "presentation/ScreenLayout.h"
#include "presentation/ButtonAction.h"
#include "progression/CoinsManager.h"
#include "progression/GiftBox.h"
#include "progression/Launcher.h"
#include "progression/LevelMapInstantiator.h"
#include "progression/RateUsController.h"
#include "progression/ShopManager.h"

namespace clearlot {

// A new component kind needs two things here: an include that declares its type and a Register
// line in this function. A missing include stops the build, while a missing line compiles and
// simply leaves the type unregistered by this function.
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
}

}  // namespace clearlot
