/*
 * Runs the three power-ups from button press to effect. A stored one is used through its callback
 * at once; otherwise ShowPanelFor opens a panel that offers payment by coins or an ad.
 * currentPowerUp is the shared state: it is set while a panel is open or the helicopter is armed,
 * and ShowPanelFor refuses to open another panel until it is None. ClosePanel resets it, so an
 * effect that arms something has to run after the panel is closed.
 */
#include "game/powerups/PowerUps.h"

#include <vector>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "game/board/EventManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/feedback/Feedback.h"
#include "game/feedback/SoundController.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/powerups/HelicopterController.h"
#include "game/progression/CoinsManager.h"
#include "game/progression/ShopManager.h"
#include "game/rewards/AdRequests.h"

namespace clearlot {

namespace {

using PowerUpType = ShopManager::PowerUpType;

// No shop counts as nothing stored, which sends the buttons to the purchase panel.
int Stored(PowerUpType type) {
    ShopManager* shop = ShopManager::Instance();
    return shop ? shop->GetTotalPowerUps(type) : 0;
}

void Deduct(PowerUpType type) {
    if (ShopManager* shop = ShopManager::Instance()) shop->DeductPowerUp(type, 1);
}

// The sort reaches no further than the visible queue and stops gathering
// vehicles once they offer that many free seats.
constexpr int kSortReach = PlayerManager::kVisibleQueue;

int FreeSeats(const Vehicle& v) { return v.SeatCount() - v.playersInSeat; }

}  // namespace

void PowerUps::Describe(FieldVisitor& f) {
    f("shuffleCarCost", shuffleCarCost);
    f("sortPlayerCost", sortPlayerCost);
    f("vip_Heli_Cost", vip_Heli_Cost);
    f("title", title);
    f("info", info);
    f("icon", icon);
    f("panel", panel);
    f("background", background);
    f("panelCloseButton", panelCloseButton);
    f("useWithCoinsButton", useWithCoinsButton);
    f("useWithAdsButton", useWithAdsButton);
    f("btn_ShuffleVehicles", btn_ShuffleVehicles);
    f("btn_ShufflePlayers", btn_ShufflePlayers);
    f("carShuffleSprite", carShuffleSprite);
    f("playerSortSprite", playerSortSprite);
    f("vipVehicleSprite", vipVehicleSprite);
    f("notEnoughCoinsPopup", notEnoughCoinsPopup);
    f("priceText", priceText);
}

// Returns a reference, so the strings are static and outlive the call. None gives an empty title.
const std::string& PowerUps::TitleFor(PowerUp p) {
    static const std::string shuffle = "Shuffle", sort = "Sort", vip = "VIP Parking", none;
    switch (p) {
        case PowerUp::ShuffleCar: return shuffle;
        case PowerUp::SortPlayers: return sort;
        case PowerUp::Helicopter: return vip;
        default: return none;
    }
}

const std::string& PowerUps::InfoFor(PowerUp p) {
    static const std::string shuffle = "Rearrange the <color=green>COLOR</color> of the Vehicles in the parking lot";
    static const std::string sort = "Sort the <color=green>PASSENGERS</color> according to Vehicle Colors";
    static const std::string vip =
        "Choose a <color=green>VEHICLE</color> to the VIP parking. It can pick up reqired passengers instantly";
    static const std::string none;
    switch (p) {
        case PowerUp::ShuffleCar: return shuffle;
        case PowerUp::SortPlayers: return sort;
        case PowerUp::Helicopter: return vip;
        default: return none;
    }
}

// Wires the buttons. The stored count is read at each press, so a power-up gained or spent during
// the level changes what the next press does.
void PowerUps::OnFirstFrame() {
    InitializeUI();
    if (btn_ShuffleVehicles)
        btn_ShuffleVehicles->AddListener([this] {
            if (Stored(PowerUpType::Shuffle) > 0) {
                CarShuffle_CallBack();
                engine().log().Info("car shuffled");
            } else {
                ShowCarShufflePanel();
                ClickFeedback();
            }
        });
    if (btn_ShufflePlayers)
        btn_ShufflePlayers->AddListener([this] {
            if (Stored(PowerUpType::Sort) > 0) {
                PlayerSort_CallBack();
                engine().log().Info("players sorted");
            } else {
                ShowPlayerSortPanel();
                ClickFeedback();
            }
        });
    if (panelCloseButton)
        panelCloseButton->AddListener([this] {
            ClosePanel();
            ClickFeedback();
        });
}

// The scale starts at zero because OpenPanel and PlayInfoPopup grow their objects from whatever
// scale they have.
void PowerUps::InitializeUI() {
    if (panel) {
        panel->SetActive(false);
        panel->SetLocalScale(Vec3::zero());
    }
    if (background) background->SetActive(false);
    if (notEnoughCoinsPopup) notEnoughCoinsPopup->SetLocalScale(Vec3::zero());
}

void PowerUps::ShowCarShufflePanel() { ShowPanelFor(PowerUp::ShuffleCar); }
void PowerUps::ShowPlayerSortPanel() { ShowPanelFor(PowerUp::SortPlayers); }
void PowerUps::ShowHelicopterPanel() { ShowPanelFor(PowerUp::Helicopter); }

// Picks the cost, ad and sprite of one power-up, fills the panel and connects both payment buttons
// to it.
void PowerUps::ShowPanelFor(PowerUp p) {
    // While a panel is open or the helicopter is armed, a request for another panel is ignored.
    if (currentPowerUp != PowerUp::None) return;
    int cost = 0;
    AdStates ad = AdStates::None;
    const std::string* sprite = nullptr;
    switch (p) {
        case PowerUp::ShuffleCar:
            cost = shuffleCarCost;
            ad = AdStates::CarShuffle;
            sprite = &carShuffleSprite;
            break;
        case PowerUp::SortPlayers:
            cost = sortPlayerCost;
            ad = AdStates::PlayerSort;
            sprite = &playerSortSprite;
            break;
        case PowerUp::Helicopter:
            cost = vip_Heli_Cost;
            ad = AdStates::Heli_VIP;
            sprite = &vipVehicleSprite;
            break;
        default: return;
    }
    SetPowerUpPanel(p, TitleFor(p), InfoFor(p), *sprite);
    if (priceText) priceText->text = std::to_string(cost);
    // A panel refilled after a failed payment must not keep the earlier
    // listeners beside the new ones: one press pays and applies once.
    ResetButtonListeners();
    if (useWithCoinsButton)
        useWithCoinsButton->AddListener([this, p, cost] {
            UsePowerUpWithCoins(cost, [this, p] {
                EmitUsed(p, "coins");
                switch (p) {
                    case PowerUp::ShuffleCar:
                        if (VehicleController* vc = VehicleController::instance.get()) vc->RandomVehicleColors();
                        break;
                    case PowerUp::SortPlayers: ShufflePlayersPowerUp(); break;
                    case PowerUp::Helicopter: VipHeli(); break;
                    default: break;
                }
            });
        });
    // This listener only requests the ad; it neither closes the panel nor applies the effect.
    if (useWithAdsButton) useWithAdsButton->AddListener([ad] { AdRequests::rewardedVideo(ad); });
}

// Sets currentPowerUp before opening, so the guard in ShowPanelFor holds from the first frame of
// the animation.
void PowerUps::SetPowerUpPanel(PowerUp powerUp, const std::string& titleText, const std::string& infoText,
                               const std::string& iconSprite) {
    currentPowerUp = powerUp;
    if (title) title->text = titleText;
    if (info) info->text = infoText;
    if (icon) icon->sprite = iconSprite;
    // The enum value is the index into names, so both must keep the same order.
    engine().events().Emit("powerup_panel",
                           {{"type", std::string(EnumNames<PowerUp>::names[static_cast<int>(powerUp)])}});
    OpenPanel();
}

// Killing the running tween matters when the panel is reopened during its 0.3 s closing: that
// tween's completion would otherwise hide the panel again.
void PowerUps::OpenPanel() {
    if (background) background->SetActive(true);
    if (!panel) return;
    panel->SetActive(true);
    panelTween_.Kill();
    panelTween_ = tween::ScaleTo(*panel, Vec3::one(), 0.3);
}

// Resets currentPowerUp at once, while the panel takes 0.3 s to shrink and is deactivated only at
// the end.
void PowerUps::ClosePanel() {
    currentPowerUp = PowerUp::None;
    if (!panel) {
        ResetButtonListeners();
        if (background) background->SetActive(false);
        return;
    }
    panelTween_.Kill();
    // The payment listeners go as the shrinking starts, so a second press on the closing panel
    // cannot pay again.
    panelTween_ =
        tween::ScaleTo(*panel, Vec3::zero(), 0.3).OnStart([this] { ResetButtonListeners(); }).OnComplete([this] {
            if (background) background->SetActive(false);
            if (panel) panel->SetActive(false);
        });
}

void PowerUps::ResetButtonListeners() {
    if (useWithCoinsButton) useWithCoinsButton->RemoveAllListeners();
    if (useWithAdsButton) useWithAdsButton->RemoveAllListeners();
}

// Charges the coins, then applies the effect. Having exactly the cost is enough, and without a
// CoinsManager the balance counts as 0.
void PowerUps::UsePowerUpWithCoins(int cost, std::function<void()> powerUpAction) {
    CoinsManager* coins = CoinsManager::Instance();
    int have = coins ? coins->GetTotalCoins() : 0;
    if (have < cost) {
        // The panel stays open after a failed payment, but with None set the same or another
        // power-up can be requested and refill it.
        currentPowerUp = PowerUp::None;
        PlayInfoPopup(kNotEnoughCoins);
        return;
    }
    if (coins) coins->DeductCoins(cost);
    // Must come before the action: VipHeli arms the helicopter through currentPowerUp, and closing
    // afterwards would disarm it.
    ClosePanel();
    if (powerUpAction) powerUpAction();
    ClickFeedback();
}

// Shows the message for 2 s and then shrinks it for 0.2 s. Requests during that time are dropped
// whole, with their event, sound and haptic.
void PowerUps::PlayInfoPopup(const std::string& message) {
    if (isInfoPlaying) return;
    isInfoPlaying = true;
    SceneObject* popup = notEnoughCoinsPopup.get();
    if (popup) {
        if (Text* t = popup->GetComponentInChildren<Text>(true)) t->text = message;
        popupTween_.Kill();
        popupTween_ = tween::ScaleTo(*popup, Vec3::one(), 0.2);
    }
    engine().events().Emit("info_popup", {{"text", message}});
    CallAfter(2.0, [this] {
        // Looked up again because the popup may be gone after 2 s; the flag is then cleared
        // directly, as no tween will do it.
        SceneObject* p = notEnoughCoinsPopup.get();
        if (!p) {
            isInfoPlaying = false;
            return;
        }
        popupTween_.Kill();
        popupTween_ = tween::ScaleTo(*p, Vec3::zero(), 0.2).OnComplete([this] { isInfoPlaying = false; });
    });
    if (SoundController* s = SoundController::Instance.get()) s->PlayOneShot(s->nocoinPOP, 0.5f);
    feedback::Haptic(engine());
}

void PowerUps::CarShuffle_CallBack() {
    ClosePanel();
    // Read before Deduct, since using the last stored one leaves 0 and the event would then report
    // "ad".
    bool stored = Stored(PowerUpType::Shuffle) > 0;
    if (stored) Deduct(PowerUpType::Shuffle);
    EmitUsed(PowerUp::ShuffleCar, stored ? "stored" : "ad");
    if (VehicleController* vc = VehicleController::instance.get()) vc->RandomVehicleColors();
    ClickFeedback();
}

void PowerUps::PlayerSort_CallBack() {
    bool stored = Stored(PowerUpType::Sort) > 0;
    if (stored) Deduct(PowerUpType::Sort);
    // Closing resets currentPowerUp and has to precede the effect, as in the coin payment.
    ClosePanel();
    EmitUsed(PowerUp::SortPlayers, stored ? "stored" : "ad");
    ShufflePlayersPowerUp();
    ClickFeedback();
}

// ClosePanel comes before VipHeli, which sets currentPowerUp to Helicopter; the other way round
// the helicopter would be disarmed again.
void PowerUps::Helicopte_Vip_CallBack() {
    bool stored = Stored(PowerUpType::VipSlot) > 0;
    if (stored) Deduct(PowerUpType::VipSlot);
    ClosePanel();
    EmitUsed(PowerUp::Helicopter, stored ? "stored" : "ad");
    VipHeli();
    ClickFeedback();
}

// Arms the helicopter and shows the hint and the VIP slot. It stays armed until PickUP resets
// currentPowerUp.
void PowerUps::VipHeli() {
    currentPowerUp = PowerUp::Helicopter;
    if (HelicopterController* heli = HelicopterController::Instance()) heli->ToggleHint(true);
}

// Recolours the front of the queue to suit the vehicles that can be boarded: first the parked
// ones, then, if those offer fewer than 24 free seats, vehicles with no obstacles. Only colours
// are exchanged, so passengers keep their places and the number of each colour stays the same.
void PowerUps::ShufflePlayersPowerUp() {
    std::vector<Vehicle*> candidates;
    int free = 0;
    if (ParkingManager* lot = ParkingManager::Instance())
        for (auto& h : lot->parkedVehicles)
            if (Vehicle* v = h.get()) {
                candidates.push_back(v);
                free += FreeSeats(*v);
            }
    if (free <= kSortReach - 1) {
        if (VehicleController* vc = VehicleController::instance.get()) {
            // Every vehicle is tested before any joins, so the test sees the lot as it stands.
            std::vector<Vehicle*> leaving;
            for (auto& h : vc->vehicles)
                if (Vehicle* v = h.get(); v && !v->CheckForObstacles()) leaving.push_back(v);
            for (Vehicle* v : leaving) {
                candidates.push_back(v);
                free += FreeSeats(*v);
                // With 10 free seats parked and leaving vehicles of 6, 10 and 4, the total goes
                // 16, 26 and the third is not added.
                if (free >= kSortReach) break;
            }
        }
    }
    PlayerManager* pm = PlayerManager::instance.get();
    if (pm) {
        // The next queue place to settle. It carries over from vehicle to vehicle, so each serves
        // the places after the previous one's.
        int p = 0;
        const int n = static_cast<int>(pm->playersInScene.size());
        for (Vehicle* v : candidates) {
            if (p > kSortReach - 1) break;
            int f = FreeSeats(*v);
            // Scans from p for passengers of the vehicle's colour and swaps each match into place
            // p. For a queue red, green, blue, red and a red vehicle with 2 free seats, index 0
            // swaps with itself and index 3 with place 1, giving red, red, blue, green and p = 2.
            // The colour sent back to idx was already passed over, so no rescan is needed.
            for (int idx = p; p <= kSortReach - 1 && f > 0 && idx < n; ++idx) {
                Player* at = pm->playersInScene[idx].get();
                if (at && at->color == v->vehicleColor) {
                    SwapPlayerColors(p, idx);
                    ++p;
                    --f;
                }
            }
        }
    }
    // Raising the event makes PlayerManager test the recoloured head. During a boarding chain it
    // is left out, as it would call MoveToTruck on the head outside that chain.
    if (!pm || !pm->isColormatched) EventManager::OnNewVehArrived.Raise();
    currentPowerUp = PowerUp::None;
}

// Both indices must lie within playersInScene, as they are not checked here. Equal indices change
// nothing, and if either passenger is gone neither is recoloured.
void PowerUps::SwapPlayerColors(int playerIndex1, int playerIndex2) {
    PlayerManager* pm = PlayerManager::instance.get();
    if (!pm) return;
    Player* a = pm->playersInScene[playerIndex1].get();
    Player* b = pm->playersInScene[playerIndex2].get();
    if (!a || !b) return;
    ColorEnum c = a->color;
    a->ChangeColor(b->color);
    b->ChangeColor(c);
}

void PowerUps::ClickFeedback() {
    feedback::ButtonSound(0.5f);
    feedback::Haptic(engine());
}

// paid is "coins", "stored" or "ad", depending on how the use was paid for.
void PowerUps::EmitUsed(PowerUp p, const char* paid) {
    engine().events().Emit("powerup_used",
                           {{"type", std::string(EnumNames<PowerUp>::names[static_cast<int>(p)])}, {"paid", paid}});
}

}  // namespace clearlot
