/*
 * Lets the game request vibration pulses, with lengths in milliseconds.
 */
#pragma once

namespace clearlot {

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void Initialize() = 0;
    virtual void Vibrate(int milliseconds) = 0;
};

}  // namespace clearlot
