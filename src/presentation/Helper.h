#pragma once
// The tutorial hand of tutorial levels; absent in ordinary levels. It points
// at the tutorial's vehicles one after another and switches on their tap
// colliders in that order, so only the vehicle under the hand can be tapped.
#include <string>
#include <vector>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Physics.h"
#include "engine/UI.h"

namespace clearlot {

class Helper final : public Component {
    CLEARLOT_COMPONENT(Helper)
public:
    static inline Handle<Helper> instance;

    std::vector<Handle<SceneObject>> points;
    std::vector<Handle<BoxCollider>> vehicleColliders;
    Handle<SceneObject> handIcon;
    Handle<Text> info;
    std::string carTXT;
    std::string vanTXT;
    std::string busTXT;
    int count = 0;

    static constexpr double kHandMoveSeconds = 0.5;

    void Describe(FieldVisitor& f) override {
        f("points", points);
        f("vehicleColliders", vehicleColliders);
        f("handIcon", handIcon);
        f("info", info);
        f("carTXT", carTXT);
        f("vanTXT", vanTXT);
        f("busTXT", busTXT);
    }
    void OnCreate() override { instance = Handle<Helper>(this); }
    void OnFirstFrame() override;

    void MoveHand();

private:
    void MoveHandTo(std::size_t index);
};

}  // namespace clearlot
