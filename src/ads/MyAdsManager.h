#pragma once
// The ad orchestrator: one per process, in the launch scene. The board only
// asks it for ads; loading, showing and paying out come with the ads work.
#include "ads/AdStates.h"
#include "core/Handle.h"
#include "engine/Component.h"

namespace clearlot {

class MyAdsManager final : public Component {
    CLEARLOT_COMPONENT(MyAdsManager)
public:
    static inline Handle<MyAdsManager> instance;

    void OnCreate() override {
        if (!instance) instance = Handle<MyAdsManager>(this);
    }

    void ShowRewardedVideo(AdStates AdState);
    void ShowInterstitialAds();
};

}  // namespace clearlot
