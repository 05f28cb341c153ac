#pragma once
// The level map's controller, on the content area of the strip of level
// markers: a window of past levels, the current one highlighted, the levels
// ahead with a gift marker on every tenth. A new level number slides the
// strip into place; every tenth level the gift box opens.
#include <string>
#include <vector>

#include "core/Handle.h"
#include "core/Vec3.h"
#include "engine/Fields.h"
#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "engine/UI.h"

namespace clearlot {

class GiftBox;

class LevelMapInstantiator final : public Singleton<LevelMapInstantiator> {
    CLEARLOT_COMPONENT(LevelMapInstantiator)
public:
    Handle<SceneObject> levelImages;
    Handle<SceneObject> normalLevel;
    Handle<SceneObject> giftLevel;
    std::string currSprite;
    // Picture of the markers of levels already played; empty keeps the template's.
    std::string doneSprite;
    bool isNewLevel = false;
    int totalLevelCount = 0;
    int level = 0;
    int startLevel = 0;
    Vec3 firstPos, firstPos02;
    Vec3 secondPos, secondPos02;
    Handle<GiftBox> _giftBox;
    Handle<Button> _playButton;
    Vec3 startPos, endPos;
    Handle<Text> coins;

    void Describe(FieldVisitor& f) override;
    void OnCreate() override { Singleton::OnCreate(); }
    void OnFirstFrame() override;

    // Lays the strip out; the first call creates the markers, later calls
    // (a gift-box claim) refresh the same markers in place.
    void SetContentHeight();

    const std::vector<Handle<SceneObject>>& markers() const { return markers_; }
    bool sliding() const { return slide_.IsRunning(); }

private:
    void OpenGiftBox();
    void SetLevelImages();
    void StyleMarker(SceneObject& marker, int n, bool startSlide);
    Routine NextLevelAnimation(Handle<SceneObject> marker);
    void SetContentPosition(Vec3 p);

    std::vector<Handle<SceneObject>> markers_;
    RoutineHandle slide_;
    bool playPressed_ = false;
};

}  // namespace clearlot
