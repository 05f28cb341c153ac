#pragma once
// Introduces one power-up on one level: a panel pops up two seconds into the
// level, and its claim button sends the power-up's icon flying to its place on
// the level screen and grants one of it.
#include <array>
#include <string_view>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/UI.h"

namespace clearlot {

enum class TypeOfPowerUP { Sort = 0, Shuffle = 1, VIP = 2 };

template <>
struct EnumNames<TypeOfPowerUP> {
    static constexpr std::array<std::string_view, 3> names{"Sort", "Shuffle", "VIP"};
};

class PowerUpsIntro final : public Component {
    CLEARLOT_COMPONENT(PowerUpsIntro)
public:
    TypeOfPowerUP type = TypeOfPowerUP::Sort;
    Handle<SceneObject> panel;
    Handle<Button> claimButton;
    Handle<SceneObject> icon;
    Handle<SceneObject> destination;
    int desiredLevel = 2;

    void Describe(FieldVisitor& f) override {
        // Scene files keep "type" for the component kind, so the field is written under this key.
        f("powerUpType", type);
        f("panel", panel);
        f("claimButton", claimButton);
        f("icon", icon);
        f("destination", destination);
        f("desiredLevel", desiredLevel);
    }
    void OnFirstFrame() override;
    // Opens the panel once no other panel is open.
    void OnFrame() override;

    void OnClaimButtonPressed();

    bool Claimed() const { return claimed_; }

private:
    void Open();
    void FlyIcon();
    void Grant();

    // One showing grants once, however often the button is pressed while the
    // claim animation runs.
    bool claimed_ = false;
    // Its two seconds are up, and it waits for another panel to close: one
    // panel at a time, so that a tap meant for one never lands on the other.
    bool waiting_ = false;
};

}  // namespace clearlot
