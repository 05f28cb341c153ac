#pragma once
// Decides the outcome of a level and holds the input lock that every tap
// handler respects.
#include <string>

#include "core/Handle.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Routine.h"

namespace clearlot {

class GameManager final : public Component {
    CLEARLOT_COMPONENT(GameManager)
public:
    static inline Handle<GameManager> instance;

    Handle<SceneObject> train;
    int winCount = 0;
    // The input lock and end-of-level flag.
    bool gameOver = false;

    void Describe(FieldVisitor& f) override { f("train", train); }
    void OnCreate() override;
    void OnFirstFrame() override;

    void CheckGameWin();
    Routine CheckIfGameOver();
    bool ChekIfSlotFull(bool canPlayOnceSpaceLeftAnim);
    void GameRevive_CallBack();
    void GameReviveNoSlot();

    bool GetAlreaduCalled() const { return alreaduCalled; }
    AudioSource* GetBgm() const { return bgm.get(); }

private:
    bool IfSameColorVehicleParked() const;
    void AskForHint(const std::string& text, bool playInstantly);
    void SetBgm(bool on);

    Handle<AudioSource> bgm;
    bool alreaduCalled = false;
};

}  // namespace clearlot
