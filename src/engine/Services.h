#pragma once
// The device services the game reaches. Each slot always holds something:
// a front end installs real ones, and the defaults do nothing.
#include "platform/Ads.h"
#include "platform/Analytics.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/Haptics.h"

namespace clearlot {

struct Services {
    Services();
    IAudio* audio;
    IHaptics* haptics;
    IDevice* device;
    IAdNetwork* primaryAds;
    IAdNetwork* secondaryAds;
    IAnalytics* analytics;

    // Puts the do-nothing default back into every slot.
    void Reset();
};

}  // namespace clearlot
