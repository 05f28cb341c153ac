#pragma once
// A persistent launcher. Nothing in the game raises OnInitialized: it is the
// hook by which a start-up step outside the game can start the first scene.
#include "core/Handle.h"
#include "engine/Component.h"

namespace clearlot {

class Launcher final : public Component {
    CLEARLOT_COMPONENT(Launcher)
public:
    static const Handle<Launcher>& Instance() { return instance_; }

    void OnCreate() override;
    // Public so that an outside start-up step can reach it.
    void OnInitialized();

private:
    void LoadLevel();
    static inline Handle<Launcher> instance_;
};

}  // namespace clearlot
