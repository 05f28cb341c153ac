/*
 * Enters the engine's built-in component types, from colliders and UI to animation, sound and
 * rendering, in the registry the caller passes in, keeping no state here.
 */
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/UI.h"

namespace clearlot {

// Each type is named as a template argument, so its declaration must come from a header included
// above.
void RegisterEngineComponents(ComponentRegistry& r) {
    r.Register<BoxCollider>();
    r.Register<Camera>();
    r.Register<Canvas>();
    r.Register<UIRect>();
    r.Register<ShortScreenPlace>();
    r.Register<Button>();
    r.Register<Text>();
    r.Register<Image>();
    r.Register<VerticalLayout>();
    r.Register<Animator>();
    r.Register<AudioSource>();
    r.Register<Renderer>();
}

}  // namespace clearlot
