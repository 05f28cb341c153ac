/*
 * Stores named animation parameters in one map per kind and logs the changes as text in `history`.
 * Setters store first and then append a line, even if the value is the same as before. Getters go
 * through ValueOr and leave both the maps and the log alone. Triggers are bools that
 * ConsumeTrigger clears as it reports them.
 */
#include "engine/Animator.h"

#include <cstdio>

#include "engine/Fields.h"

namespace clearlot {

namespace {
// Uses find because operator[] would insert the missing name, which a const map does not allow.
template <class Map>
auto ValueOr(const Map& m, const std::string& name, typename Map::mapped_type fallback) {
    auto it = m.find(name);
    return it == m.end() ? fallback : it->second;
}
}  // namespace

void Animator::Describe(FieldVisitor& f) { f("controller", controller); }

void Animator::SetBool(const std::string& name, bool value) {
    bools_[name] = value;
    history.push_back("bool " + name + (value ? " true" : " false"));
}

bool Animator::GetBool(const std::string& name) const { return ValueOr(bools_, name, false); }

void Animator::SetInteger(const std::string& name, int value) {
    ints_[name] = value;
    history.push_back("int " + name + " " + std::to_string(value));
}

int Animator::GetInteger(const std::string& name) const { return ValueOr(ints_, name, 0); }

void Animator::SetFloat(const std::string& name, float value) {
    floats_[name] = value;
    char buf[32];
    // Six significant digits go into the log, so 0.1f reads "0.1"; the map keeps the exact float.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    history.push_back("float " + name + " " + buf);
}

float Animator::GetFloat(const std::string& name) const { return ValueOr(floats_, name, 0.0f); }

void Animator::SetTrigger(const std::string& name) {
    triggers_[name] = true;
    history.push_back("trigger " + name);
}

void Animator::ResetTrigger(const std::string& name) {
    triggers_[name] = false;
    history.push_back("reset " + name);
}

bool Animator::IsTriggerSet(const std::string& name) const { return ValueOr(triggers_, name, false); }

// After one SetTrigger the first call returns true and the next returns false. A call that finds
// nothing set logs nothing.
bool Animator::ConsumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    it->second = false;
    history.push_back("consume " + name);
    return true;
}

void Animator::Play(const std::string& state) {
    currentState_ = state;
    history.push_back("play " + state);
}

}  // namespace clearlot
