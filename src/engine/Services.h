#pragma once
// The device services the game reaches. Each slot always holds something:
// a front end installs real ones, and the defaults do nothing.
#include "platform/Ads.h"
#include "platform/Analytics.h"
#include "platform/AppState.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/Haptics.h"

namespace clearlot {

struct Services {
    Services();
    IAudio* audio;
    IHaptics* haptics;
    IDevice* device;
    IPrimaryAdNetwork* primaryAds;
    ISecondaryAdNetwork* secondaryAds;
    IAppStateNotifier* appState;
    IAnalytics* analytics;

    // Puts the do-nothing default back into every slot.
    void Reset();
};

}  // namespace clearlot
