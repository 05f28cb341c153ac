/*
 * Handles taps on a slot and its move from locked to usable. A tap on a locked slot records it
 * with ParkingManager and requests a rewarded video, while UnlockSlot_Callback does the opening by
 * adding the slot to the manager's list and switching its look.
 */
#include "game/board/ParkingSlots.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "game/board/BoardHooks.h"
#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "game/feedback/Feedback.h"
#include "game/rewards/AdRequests.h"

namespace clearlot {

void ParkingSlots::OnFirstFrame() {
    SceneObject& o = object();
    if (o.childCount() < 2) {
        engine().log().Error("parking slot \"" + o.Path() +
                             "\": needs two child anchors (entry first, then stop point), has " +
                             std::to_string(o.childCount()));
        // Returning here leaves the anchors as the scene set them; Vehicle falls back to the
        // slot's own position for an anchor that is null.
        return;
    }
    enterPoint = Handle<SceneObject>(o.child(0));
    stopPoint = Handle<SceneObject>(o.child(1));
}

void ParkingSlots::OnTapped() {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->gameOver) return;
    if (engine().input().IsPointerOverUI()) return;
    if (BoardHooks::powerUpPanelOpen()) return;
    if (IsLockedLookShown()) {
        // The slot does not open on a tap: it says so at once, whatever the ad then does.
        feedback::Denied(engine(), object());
        CheckLockStatus();
        return;
    }
    UnlockSlot_Callback();
}

void ParkingSlots::CheckLockStatus() {
    // Recorded before the request, so the slot is already known should the ad finish at once.
    if (ParkingManager* pm = ParkingManager::Instance()) pm->parkingSlot_Rv = Handle<ParkingSlots>(this);
    AdRequests::rewardedVideo(AdStates::ParkingSlot2);
}

void ParkingSlots::ShowUnlockedLook() {
    if (locked) locked->SetActive(false);
    if (normal) normal->SetActive(true);
}

void ParkingSlots::UnlockSlot_Callback() {
    ParkingManager* pm = ParkingManager::Instance();
    // The check keeps a slot from being listed twice, which would let the hand-out order visit it
    // twice.
    if (pm && !pm->SlotsContain(this)) {
        pm->slots.push_back(Handle<ParkingSlots>(this));
        ShowUnlockedLook();
    }
    engine().log().Info("Added Slot");
}

// Opens the first locked slot, not necessarily this one. The entry stays in lockedSlots;
// ParkingManager::UnlockSlot later skips it because it is already usable.
void ParkingSlots::UnlockSlot_Callback_NoSlot() {
    ParkingManager* pm = ParkingManager::Instance();
    if (pm && !pm->lockedSlots.empty()) {
        engine().log().Info(std::to_string(pm->lockedSlots.size()) + "_locked slots");
        ParkingSlots* first = pm->lockedSlots.front().get();
        if (first && !pm->SlotsContain(first)) {
            pm->slots.push_back(Handle<ParkingSlots>(first));
            first->ShowUnlockedLook();
        }
    }
    engine().log().Info("Added Slot");
}

}  // namespace clearlot
