#pragma once
// The level screen's controller. The board shows and hides its panels; the
// buttons, popups and coin rewards come with the screens work.
#include <string>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace clearlot {

class UIManager final : public Component {
    CLEARLOT_COMPONENT(UIManager)
public:
    static inline Handle<UIManager> instance;

    Handle<SceneObject> winPanel;
    Handle<SceneObject> gameOverPanle;
    Handle<SceneObject> outOfSlotPanel;
    Handle<SceneObject> outOfSlotFailPanel;

    void Describe(FieldVisitor& f) override {
        f("winPanel", winPanel);
        f("gameOverPanle", gameOverPanle);
        f("outOfSlotPanel", outOfSlotPanel);
        f("outOfSlotFailPanel", outOfSlotFailPanel);
    }
    void OnCreate() override { instance = Handle<UIManager>(this); }

    void PlayOneSpaceLeftHint(const std::string& hintTxt, bool playInstantly);
};

}  // namespace clearlot
