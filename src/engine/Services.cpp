#include "engine/Services.h"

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
struct NoAds final : IAdNetwork {
    void Initialize(IAdListener*) override {}
    bool Supports(AdFormat) const override { return false; }
    void Load(AdFormat, const std::string&) override {}
    bool IsLoaded(AdFormat) const override { return false; }
    void Show(AdFormat) override {}
    void Hide(AdFormat) override {}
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
NoAds gNoAds;
NoAnalytics gNoAnalytics;
}  // namespace

Services::Services() { Reset(); }

void Services::Reset() {
    audio = &gSilentAudio;
    haptics = &gNoHaptics;
    device = &gOfflineDevice;
    primaryAds = &gNoAds;
    secondaryAds = &gNoAds;
    analytics = &gNoAnalytics;
}

}  // namespace clearlot
