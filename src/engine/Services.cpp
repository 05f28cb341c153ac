#include "engine/Services.h"

#include <memory>

namespace clearlot {

namespace {
struct SilentAudio final : IAudio {
    void PlayOneShot(const std::string&, float) override {}
    int StartVoice(const std::string&, float, bool) override { return 0; }
    void StopVoice(int) override {}
    float ClipLength(const std::string&) const override { return 0; }
};
struct NoHaptics final : IHaptics {
    void Initialize() override {}
    void Vibrate(int) override {}
};
struct OfflineDevice final : IDevice {
    int SystemMemoryMB() const override { return 4096; }
    Reachability InternetReachability() const override { return Reachability::NotReachable; }
    LocalDateTime LocalNow() const override { return {}; }
    void OpenURL(const std::string&) override {}
};
// No ad network at all: every load fails at once and nothing is ever shown.
struct NoBanner final : IBannerView {
    explicit NoBanner(AdSize s, AdPosition p) : size_(s), position_(p) {}
    void Load() override {
        // Runs before Load returns, so a handler assigned after Load misses the failure.
        if (events.onFailedToLoad) events.onFailedToLoad(AdError{-1, "no ad network"});
    }
    void Show() override {}
    void Hide() override {}
    void Destroy() override {}
    std::string ResponseInfo() const override { return ""; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    AdSize size_;
    AdPosition position_;
};
struct NoPrimaryAds final : IPrimaryAdNetwork {
    void Initialize(std::function<void()> done) override {
        // Initialization counts as finished even with no network; the failure shows up later, in
        // Load.
        if (done) done();
    }
    void SetRaiseEventsOnMainThread(bool) override {}
    void Load(FullScreenAdKind, const std::string&, FullScreenLoadDone done) override {
        AdError error{-1, "no ad network"};
        // The error is a local passed by address, so a callback that needs it later must copy it.
        if (done) done(nullptr, &error);
    }
    std::shared_ptr<IBannerView> CreateBannerView(const std::string&, AdSize size, AdPosition position) override {
        return std::make_shared<NoBanner>(size, position);
    }
};
struct NoSecondaryAds final : ISecondaryAdNetwork {
    void Initialize(const std::string&, bool, std::shared_ptr<ISecondaryAdListener> l) override {
        // Unlike the primary network, this one reports failure already at initialization.
        if (l) l->OnInitializationFailed("no ad network");
    }
    void Load(const std::string& unit, std::shared_ptr<ISecondaryAdListener> l) override {
        if (l) l->OnAdFailedToLoad(unit, SecondaryLoadError::InitializeFailed, "no ad network");
    }
    void Show(const std::string& unit, std::shared_ptr<ISecondaryAdListener> l) override {
        if (l) l->OnShowFailure(unit, SecondaryShowError::NotInitialized, "no ad network");
    }
};
struct StillApp final : IAppStateNotifier {
    // Drops the callback and gives every subscriber the same 0, so the id does not tell
    // subscribers apart.
    int Subscribe(std::function<void(AppState)>) override { return 0; }
    void Unsubscribe(int) override {}
};
struct NoAnalytics final : IAnalytics {
    void CheckDependencies(std::function<void(AnalyticsDependencyStatus)> done) override {
        if (done) done(AnalyticsDependencyStatus::NoService);
    }
    void SetCollectionEnabled(bool) override {}
    void SetUserProperty(const std::string&, const std::string&) override {}
    void LogEvent(const std::string&, const std::string&, const std::string&) override {}
    void SetPlayerConsent(bool) override {}
};

SilentAudio gSilentAudio;
NoHaptics gNoHaptics;
OfflineDevice gOfflineDevice;
NoPrimaryAds gNoPrimaryAds;
NoSecondaryAds gNoSecondaryAds;
StillApp gStillApp;
NoAnalytics gNoAnalytics;
}  // namespace

// The slots have no initializers of their own, so they hold indeterminate pointers until Reset
// runs.
Services::Services() { Reset(); }

// Overwrites the raw pointers without deleting what they pointed to; whoever installed a service
// still has to dispose of it.
void Services::Reset() {
    audio = &gSilentAudio;
    haptics = &gNoHaptics;
    device = &gOfflineDevice;
    primaryAds = &gNoPrimaryAds;
    secondaryAds = &gNoSecondaryAds;
    appState = &gStillApp;
    analytics = &gNoAnalytics;
}

}  // namespace clearlot
