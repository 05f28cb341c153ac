#pragma once
// The two ad networks as the game sees them. Loads and shows are asynchronous:
// their outcomes arrive later, on the main thread, through the listener.
#include <string>

namespace clearlot {

enum class AdFormat { Banner, RectangleBanner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };

enum class AdOutcome {
    Loaded,
    FailedToLoad,
    Opened,
    Closed,
    FailedToShow,
    Rewarded,  // the viewer earned the reward
    Clicked,
};

class IAdListener {
public:
    virtual ~IAdListener() = default;
    virtual void OnAdEvent(AdFormat format, AdOutcome outcome, const std::string& detail) = 0;
};

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    virtual void Initialize(IAdListener* listener) = 0;
    virtual bool Supports(AdFormat format) const = 0;
    virtual void Load(AdFormat format, const std::string& unitId) = 0;
    virtual bool IsLoaded(AdFormat format) const = 0;
    virtual void Show(AdFormat format) = 0;
    virtual void Hide(AdFormat format) = 0;
};

}  // namespace clearlot
