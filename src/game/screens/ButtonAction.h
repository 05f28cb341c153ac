#pragma once
// The scene's own controls: a button that shows and hides panels, or runs
// one of the few actions the game leaves to its controls (the shop's coin
// video, the gift box's ordinary claim).
#include <array>
#include <string_view>
#include <vector>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/UI.h"

namespace clearlot {

enum class ButtonActionKind { TogglePanels, WatchVideoForCoins, ClaimGiftBox };
template <>
struct EnumNames<ButtonActionKind> {
    static constexpr std::array<std::string_view, 3> names{"TogglePanels", "WatchVideoForCoins", "ClaimGiftBox"};
};

class ButtonAction final : public Component {
    CLEARLOT_COMPONENT(ButtonAction)
public:
    ButtonActionKind action = ButtonActionKind::TogglePanels;
    std::vector<Handle<SceneObject>> show;  // shown, then popped in from scale 0 when `pop`
    std::vector<Handle<SceneObject>> hide;
    bool pop = false;
    bool sound = true;  // the button sound and a pulse

    void Describe(FieldVisitor& f) override {
        f("action", action);
        f("show", show);
        f("hide", hide);
        f("pop", pop);
        f("sound", sound);
    }
    void OnCreate() override;
    void Run();
};

}  // namespace clearlot
