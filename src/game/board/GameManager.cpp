#include "game/board/GameManager.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "game/board/BoardHooks.h"
#include "game/board/ParkingManager.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/feedback/FeelEffects.h"
#include "game/feedback/SoundController.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/rewards/AdRequests.h"

namespace clearlot {

namespace {
void PlayClip(const std::string SoundController::*clip) {
    if (SoundController* s = SoundController::Instance.get()) s->PlayOneShot(s->*clip, 1.0f);
}
}  // namespace

void GameManager::OnCreate() {
    instance = Handle<GameManager>(this);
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

void GameManager::CheckGameWin() {
    if (alreaduCalled) return;
    ++winCount;
    VehicleController* vc = VehicleController::instance.get();
    if (!vc || winCount != vc->totalVehicles) return;
    alreaduCalled = true;
    gameOver = true;
    CallAfter(1.5, [] { PlayClip(&SoundController::win); });
    FeelEffects::Of(engine()).Win(engine().clock().gameTime, 1.5);
    SetBgm(false);
    CallAfter(2.0, [this] {
        BoardHooks::showPanel(LevelPanel::Win, true);
        engine().events().Emit("level_won");
    });
    BoardHooks::levelWon();
    CallAfter(0.5, [] { AdRequests::afterLevelWon(); });
}

bool GameManager::IfSameColorVehicleParked() const {
    ParkingManager* pm = ParkingManager::Instance();
    PlayerManager* players = PlayerManager::instance.get();
    if (!pm || pm->parkedVehicles.empty()) return true;
    if (!players || players->activePlayerList.empty()) return true;
    Player* head = players->activePlayerList.front().get();
    if (!head) return true;
    for (auto& v : pm->parkedVehicles)
        if (v && v->vehicleColor == head->color) return true;
    return false;
}

void GameManager::AskForHint(const std::string& text, bool playInstantly) {
    engine().events().Emit("hint", {{"text", text}});
    BoardHooks::playHint(text, playInstantly);
}

bool GameManager::ChekIfSlotFull(bool canPlayOnceSpaceLeftAnim) {
    ParkingManager* pm = ParkingManager::Instance();
    if (!pm) return false;
    std::size_t p = pm->parkedVehicles.size();
    std::size_t s = pm->slots.size();
    if (p == s && !canPlayOnceSpaceLeftAnim) return true;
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
    if (!ChekIfSlotFull(false) || IfSameColorVehicleParked() || gameOver) co_return;
    gameOver = true;
    PlayClip(&SoundController::fail);
    SetBgm(false);
    ParkingManager* pm = ParkingManager::Instance();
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
