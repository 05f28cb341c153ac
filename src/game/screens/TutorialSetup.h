#pragma once
// Wires the shared tutorial hand to the tutorial level's vehicles. The hand
// lives, hidden, in the structure every level shares; on the tutorial level
// this finds the named vehicles, switches their tap colliders off (the hand
// switches them on one at a time), points the hand at their grip points and
// shows it, with its instruction in a strip of the screen kept for it above
// the bottom band: centred, and clear of the lot and the slots because the
// board gives that strip up. On other levels it leaves everything as it is.
#include <string>
#include <vector>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace clearlot {

class TutorialSetup final : public Component {
    CLEARLOT_COMPONENT(TutorialSetup)
public:
    int level = 1;
    // The object holding the Helper; hidden until the tutorial level shows it.
    Handle<SceneObject> tutorial;
    // Vehicle object names or paths, in tap order.
    std::vector<std::string> vehicleNames;
    // The instruction's label on the canvas, hidden until the tutorial shows it.
    Handle<SceneObject> hint;
    // Room above the hint's rect kept between it and the board, in reference units.
    float hintGap = 12;

    void Describe(FieldVisitor& f) override {
        f("level", level);
        f("tutorial", tutorial);
        f("vehicleNames", vehicleNames);
        f("hint", hint);
        f("hintGap", hintGap);
    }
    void OnCreate() override;

private:
    void ShowHint();
};

}  // namespace clearlot
