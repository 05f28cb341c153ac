/*
 * Decides when a level is won or lost and holds back input around those moments. CheckGameWin
 * counts finished vehicles against the controller's total, while CheckIfGameOver waits and then
 * weighs a full lot against the head passenger's colour. Both endings set gameOver and silence the
 * music; the two revive callbacks ask ParkingManager for another slot and undo both. The facts are
 * read afresh from ParkingManager and PlayerManager at each question, and panels and hints go out
 * through BoardHooks.
 */
#include "game/board/GameManager.h"

#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/Tween.h"
#include "game/board/BoardHooks.h"
#include "game/board/ParkingManager.h"
#include "game/board/TurnRules.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/feedback/FeelEffects.h"
#include "game/feedback/SoundController.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/rewards/AdRequests.h"

namespace clearlot {

namespace {
// Takes a pointer to member so that the clip's name is read from the controller only once one is
// found; without a controller the call is silent.
void PlayClip(const std::string SoundController::*clip) {
    if (SoundController* s = SoundController::Instance.get()) s->PlayOneShot(s->*clip, 1.0f);
}
}  // namespace

void GameManager::OnCreate() {
    instance = Handle<GameManager>(this);
    // Taps are locked from creation until 0.3 after the first frame, when the delayed call in
    // OnFirstFrame clears the flag.
    gameOver = true;
    if (train) tween::LocalMoveX(*train, -50, 0.15).SetEase(Ease::InOutSine);
}

void GameManager::OnFirstFrame() {
    engine().SetTargetFrameRate(120);
    engine().SetTimeScale(1);
    CallAfter(0.3, [this] { gameOver = false; });
    SceneObject* bgmObject = engine().FindObject("BGM");
    bgm = Handle<AudioSource>(bgmObject ? bgmObject->GetComponent<AudioSource>() : nullptr);
}

void GameManager::SetBgm(bool on) {
    if (bgm) bgm->SetEnabled(on);
}

// The win needs an exact match: with totalVehicles at 12, the twelfth call ends the level and
// alreaduCalled turns later calls away. A call counts even when there is no controller to compare
// with.
void GameManager::CheckGameWin() {
    if (alreaduCalled) return;
    ++winCount;
    VehicleController* vc = VehicleController::instance.get();
    if (!vc || winCount != vc->totalVehicles) return;
    alreaduCalled = true;
    gameOver = true;
    CallAfter(1.5, [] { PlayClip(&SoundController::win); });
    engine().services().stores.Get<FeelEffects>().Win(engine().clock().gameTime, 1.5);
    SetBgm(false);
    // The ending is staggered: levelWon runs at once, the ad request follows after 0.5, the win
    // clip after 1.5, and the panel with its event after 2.0.
    CallAfter(2.0, [this] {
        BoardHooks::showPanel(LevelPanel::Win, true);
        engine().events().Emit("level_won");
    });
    BoardHooks::levelWon(engine());
    CallAfter(0.5, [this] { AdRequests::afterLevelWon(engine()); });
}

// Whatever cannot be judged counts as a match: no manager, nothing parked, an empty queue or a
// vanished head all give true, so none of them can lose the level.
bool GameManager::IfSameColorVehicleParked() const {
    ParkingManager* pm = ParkingManager::Instance();
    PlayerManager* players = PlayerManager::instance.get();
    if (!pm || pm->parkedVehicles.empty()) return true;
    if (!players || players->activePlayerList.empty()) return true;
    Player* head = players->activePlayerList.front().get();
    if (!head) return true;
    std::vector<std::uint8_t> colors;
    for (auto& v : pm->parkedVehicles)
        if (v) colors.push_back(static_cast<std::uint8_t>(v->vehicleColor));
    return turn_rules::HeadMatchesParked(static_cast<std::uint8_t>(head->color), colors.data(),
                                         static_cast<int>(colors.size()));
}

void GameManager::AskForHint(const std::string& text, bool playInstantly) {
    engine().events().Emit("hint", {{"text", text}});
    BoardHooks::playHint(text, playInstantly);
}

// The flag changes what the result means. With false it reports plain fullness and shows nothing.
// With true it returns whether a hint was given, so a full lot holding the head's colour yields
// false.
bool GameManager::ChekIfSlotFull(bool canPlayOnceSpaceLeftAnim) {
    ParkingManager* pm = ParkingManager::Instance();
    if (!pm) return false;
    std::size_t p = pm->parkedVehicles.size();
    std::size_t s = pm->slots.size();
    if (p == s && !canPlayOnceSpaceLeftAnim) return true;
    // With seven slots and six parked, the warning appears only if none of the six has the head
    // passenger's colour.
    if (s == p + 1 && canPlayOnceSpaceLeftAnim && !IfSameColorVehicleParked()) {
        AskForHint("Only one space left!", false);
        return true;
    }
    if (p == s && canPlayOnceSpaceLeftAnim && !IfSameColorVehicleParked()) {
        AskForHint("Out of Space!", true);
        return true;
    }
    return false;
}

Routine GameManager::CheckIfGameOver() {
    if (gameOver) co_return;
    co_await WaitSeconds(3);
    ParkingManager* pm = ParkingManager::Instance();
    // A lot that is not full settles nothing, so the head is only looked at once it is.
    const bool full = ChekIfSlotFull(false);
    // Everything is read after the wait, since a vehicle may have left in those 3 seconds;
    // gameOver is tested again because a win may have landed meanwhile.
    if (!full || !pm ||
        !turn_rules::LevelLost(static_cast<int>(pm->parkedVehicles.size()), static_cast<int>(pm->slots.size()),
                               IfSameColorVehicleParked()) ||
        gameOver)
        co_return;
    gameOver = true;
    PlayClip(&SoundController::fail);
    SetBgm(false);
    // A slot still locked can be offered for a revival, so that case gets the GameOver panel; with
    // none left the out-of-slot panel replaces it.
    if (pm && !pm->lockedSlots.empty()) {
        BoardHooks::showPanel(LevelPanel::GameOver, true);
        engine().events().Emit("level_lost", {{"panel", "gameOverPanle"}});
    } else {
        BoardHooks::showPanel(LevelPanel::OutOfSlotFail, true);
        BoardHooks::showPanel(LevelPanel::GameOver, false);
        engine().events().Emit("level_lost", {{"panel", "outOfSlotFailPanel"}});
    }
}

void GameManager::GameRevive_CallBack() {
    BoardHooks::showPanel(LevelPanel::GameOver, false);
    if (ParkingManager* pm = ParkingManager::Instance()) pm->UnlockSlot();
    BoardHooks::revived();
    gameOver = false;
    SetBgm(true);
}

void GameManager::GameReviveNoSlot() {
    BoardHooks::showPanel(LevelPanel::OutOfSlot, false);
    if (ParkingManager* pm = ParkingManager::Instance()) pm->UnlockSlot();
    engine().log().Info("no slot  callback");
    gameOver = false;
    SetBgm(true);
}

}  // namespace clearlot
