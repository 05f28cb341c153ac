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
    void OnCreate() override;
    void OnFirstFrame() override;

    void MoveHand();
    // False for a tutorial vehicle whose turn has not come (its tap collider
    // is still switched off); every other object is welcome.
    bool Wants(const SceneObject& vehicle) const;
    // A tap went to a vehicle the tutorial does not want yet: the hand pulses
    // where it points and the vehicle answers that it cannot go.
    void Refuse(SceneObject& vehicle);

private:
    void MoveHandTo(std::size_t index);
};

}  // namespace clearlot
