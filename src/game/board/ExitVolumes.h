#pragma once
// The lot's exit volumes: where a vehicle that leaves the lot turns toward the
// road. The lot's sides, its far edge and its road side each carry a tag of
// their own; this is the one place that knows them, for the vehicles' rules
// and for anyone drawing or measuring the lot.
#include "engine/SceneObject.h"

namespace clearlot {

enum class ExitVolume {
    None,
    Side,      // "Border": the left and right edges
    Far,       // "Upborder": the edge away from the road
    RoadSide,  // "Down": the edge beside the road
};

inline ExitVolume ExitVolumeOf(const SceneObject& object) {
    if (object.tag == "Border") return ExitVolume::Side;
    if (object.tag == "Upborder") return ExitVolume::Far;
    if (object.tag == "Down") return ExitVolume::RoadSide;
    return ExitVolume::None;
}

}  // namespace clearlot
