#pragma once
// The tutorial hand of tutorial levels; absent in ordinary levels.
#include "core/Handle.h"
#include "engine/Component.h"

namespace clearlot {

class Helper final : public Component {
    CLEARLOT_COMPONENT(Helper)
public:
    static inline Handle<Helper> instance;

    void OnCreate() override { instance = Handle<Helper>(this); }
    void MoveHand();
};

}  // namespace clearlot
