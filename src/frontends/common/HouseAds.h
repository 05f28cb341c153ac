#pragma once
// The house-ad networks: two local ad networks, one per role, that serve the
// game's own ads (cards for its power-ups, the VIP helicopter and the levels
// to come) so that every ad path of the game works while no real network can
// be reached or none fills.
//
// They behave like real networks. Loads complete after a latency drawn from
// the run's seeded stream "house_ads"; fill, load failures, failures to open,
// skips and being offline follow a profile (--ads PROFILE). Every wait counts
// the engine's real time, which advances by the fixed steps, so the same seed,
// taps and profile give the same game, event for event, headless or not.
//
// What the player sees is ordinary UI, drawn by the renderer like any other:
// a top-level object "HouseAds" that survives scene loads, holding
//   AdOverlay      the full-screen ad (it takes every tap on the screen)
//     AdCard, AdTitle, AdBody, AdCountdown, AdTag
//     AdSkipButton  during a rewarded ad's countdown: ends it early
//     AdCloseButton an interstitial's after 3 s, a rewarded ad's after its 5 s
//   AdBanner       the 320x50 banner
//   AdRectBanner   the 300x250 rectangle banner
// Banners take no taps, so they can never swallow a press meant for the game.
//
// The secondary network tells rewarded placements from interstitial ones by
// their identifiers, as a real network knows them from its dashboard: a unit
// whose identifier contains "ewarded" is a rewarded placement.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Random.h"
#include "platform/Ads.h"
#include "platform/Device.h"

namespace clearlot {

class Engine;
class SceneObject;

struct AdProfile {
    std::string name = "normal";
    bool networks = true;     // "off": no networks at all
    bool offline = false;     // the device reports no network
    bool fills = true;        // "nofill": every load comes back empty
    double loadFailRate = 0;  // loads that fail
    double openFailRate = 0;  // shows that fail to open
    double skipRate = 0;      // secondary shows that the viewer skips
    double minLatency = 0.3;  // seconds of real time
    double maxLatency = 1.5;
};

// normal, nofill, flaky, offline, off; nothing for any other name.
std::optional<AdProfile> AdProfileNamed(std::string_view name);
// "normal, nofill, flaky, offline, off", for messages and --help.
const char* AdProfileList();

// Reports the wrapped device's facts, except that an offline switch makes
// the network unreachable.
class ReachabilitySwitch final : public IDevice {
public:
    explicit ReachabilitySwitch(IDevice& device, bool offline) : device_(device), offline_(offline) {}
    int SystemMemoryMB() const override { return device_.SystemMemoryMB(); }
    Reachability InternetReachability() const override {
        return offline_ ? Reachability::NotReachable : device_.InternetReachability();
    }
    LocalDateTime LocalNow() const override { return device_.LocalNow(); }
    void OpenURL(const std::string& url) override { device_.OpenURL(url); }
    void SetOffline(bool offline) { offline_ = offline; }

private:
    IDevice& device_;
    bool offline_;
};

// The headless device: a phone with 4 GB on a local network and a fixed date,
// so that a run depends on nothing but its arguments.
class FixedDevice final : public IDevice {
public:
    int SystemMemoryMB() const override { return 4096; }
    Reachability InternetReachability() const override { return Reachability::ViaLocalArea; }
    LocalDateTime LocalNow() const override { return {2026, 1, 1, 12, 0, 0}; }
    void OpenURL(const std::string&) override {}
};

struct HouseAdCore;

// Both networks over one stage. Install them into an engine before its first
// scene starts; the engine must outlive nothing here but the calls in flight,
// which end with its objects.
class HouseAds {
public:
    explicit HouseAds(AdProfile profile);
    ~HouseAds();
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    // Puts both networks into the engine's services, and the reachability
    // switch over `device` (the profile "offline" cuts the network). With the
    // profile "off" the engine keeps its empty networks.
    void Install(Engine& engine, IDevice& device, bool forceOffline);

    const AdProfile& profile() const;
    IPrimaryAdNetwork& primary();
    ISecondaryAdNetwork& secondary();

private:
    std::shared_ptr<HouseAdCore> core_;
    std::unique_ptr<IPrimaryAdNetwork> primary_;
    std::unique_ptr<ISecondaryAdNetwork> secondary_;
    std::unique_ptr<ReachabilitySwitch> device_;
};

}  // namespace clearlot
