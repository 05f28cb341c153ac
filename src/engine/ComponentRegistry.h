#pragma once
// Component kinds by name, so that scene files and copies can make them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace clearlot {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    void Register() {
        factories_[T::kTypeName] = [] { return std::unique_ptr<Component>(new T()); };
    }
    void Register(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }

    // Null for an unknown kind.
    std::unique_ptr<Component> Create(std::string_view type) const {
        const Factory* f = Find(type);
        return f ? (*f)() : nullptr;
    }
    // The kind's factory, for callers that make many of one kind; null for an
    // unknown kind. It stays valid until that kind is registered again.
    const Factory* Find(std::string_view type) const {
        auto it = factories_.find(type);
        return it == factories_.end() ? nullptr : &it->second;
    }
    bool Has(std::string_view type) const { return factories_.find(type) != factories_.end(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& [k, v] : factories_) out.push_back(k);
        return out;
    }

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

// The engine's own kinds (colliders, camera, UI controls, audio players …).
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace clearlot
