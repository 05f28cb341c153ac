#pragma once
// The device services the game reaches. Each slot always holds something:
// a front end installs real ones, and the defaults do nothing.
#include <memory>
#include <typeindex>
#include <vector>

#include "platform/Ads.h"
#include "platform/Analytics.h"
#include "platform/AppState.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/Haptics.h"

namespace clearlot {

// What the game keeps for the life of one engine (the effects in flight), one
// of each type, made on first use and ended with the engine. The engine holds
// them without knowing what they are; two engines in one process keep apart.
class GameStores {
public:
    template <class T>
    T& Get() {
        const std::type_index key(typeid(T));
        for (const Entry& e : entries_)
            if (e.key == key) return *static_cast<T*>(e.value.get());
        entries_.push_back({key, std::make_shared<T>()});
        return *static_cast<T*>(entries_.back().value.get());
    }

private:
    struct Entry {
        std::type_index key;
        std::shared_ptr<void> value;
    };
    std::vector<Entry> entries_;
};

struct Services {
    Services();
    IAudio* audio;
    IHaptics* haptics;
    IDevice* device;
    IPrimaryAdNetwork* primaryAds;
    ISecondaryAdNetwork* secondaryAds;
    IAppStateNotifier* appState;
    IAnalytics* analytics;

    // Not a device: Reset leaves it as it is.
    GameStores stores;
    // Puts the do-nothing default back into every slot.
    void Reset();
};

}  // namespace clearlot
