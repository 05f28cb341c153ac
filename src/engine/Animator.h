#pragma once
// Animation parameters. Gameplay sets named bools, numbers and triggers; a
// renderer reads them and consumes the triggers it acts on. A trigger stays
// set until it is consumed or reset, so one set between two renderer passes
// is never lost. Every change is appended to `history` so tests and dumps can
// see what gameplay asked for, in order.
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace clearlot {

class Animator final : public Component {
    CLEARLOT_COMPONENT(Animator)
public:
    std::string controller;  // which animation set a renderer uses
    // "bool NAME true|false", "int NAME N", "float NAME X", "trigger NAME",
    // "reset NAME", "consume NAME", "play STATE".
    std::vector<std::string> history;

    void Describe(FieldVisitor& f) override;

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;  // false when never set
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;  // 0 when never set
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;  // 0 when never set

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    // True once per SetTrigger: clears the trigger if it was set.
    bool ConsumeTrigger(const std::string& name);

    // Jumps to a named state; a renderer reads currentState.
    void Play(const std::string& state);
    const std::string& currentState() const { return currentState_; }

private:
    std::map<std::string, bool> bools_;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    std::map<std::string, bool> triggers_;
    std::string currentState_;
};

}  // namespace clearlot
