#pragma once
// What the board asks of the subsystems above it, without naming them: the
// screens show its panels and hints, progression records a won level, the
// power-ups say whether their panel holds the input and whether the
// helicopter takes a tapped vehicle. Each answer is installed by the
// subsystem that gives it when the game's kinds are registered.
#include <string>

#include "core/Hook.h"

namespace clearlot {

class Engine;
class Vehicle;

// The level's outcome panels of the in-level screens.
enum class LevelPanel { Win, GameOver, OutOfSlotFail, OutOfSlot };

struct BoardHooks {
    static inline Hook<void(LevelPanel, bool)> showPanel;
    // The "Only one space left!" / "Out of Space!" popup.
    static inline Hook<void(const std::string&, bool)> playHint;
    static inline Hook<void(Engine&)> levelWon;
    // The power-up panel is open: the lot takes no tap.
    static inline Hook<bool()> powerUpPanelOpen;
    // The helicopter power-up is armed: the next tapped vehicle is lifted instead of driving.
    static inline Hook<bool()> helicopterArmed;
    static inline Hook<void(Vehicle&)> helicopterPickUp;
    // A revive after a loss also sorts the queue.
    static inline Hook<void()> revived;
};

}  // namespace clearlot
