/*
 * Lists both fields by name; changing names or order invalidates baked scene images.
 */
#include "engine/Renderer.h"

#include "engine/Fields.h"

namespace clearlot {

void Renderer::Describe(FieldVisitor& f) {
    f("mesh", mesh);
    f("material", material);
}

}  // namespace clearlot
