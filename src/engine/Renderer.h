#pragma once
// What an object looks like: a shape by name and a material by name. Front
// ends decide how a shape is drawn and which colour a material name carries;
// an unknown material draws a neutral grey, never nothing.
#include <string>

#include "engine/Component.h"

namespace clearlot {

class Renderer final : public Component {
    CLEARLOT_COMPONENT(Renderer)
public:
    std::string mesh = "box";  // "box", "car", "van", "bus", "figure", "plane", "cylinder" ...
    std::string material;      // e.g. "Red_Car"; empty for the default look
    void Describe(FieldVisitor& f) override;
};

}  // namespace clearlot
