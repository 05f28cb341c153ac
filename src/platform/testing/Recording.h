/*
 * Stands in for the platform interfaces in memory, so game code runs against plain public fields
 * that a test sets beforehand and reads afterwards. Calls append to lists or bump counters, and
 * answers come from those fields. Completions follow two paths: some run inside the call that
 * asked for them, while full-screen ad loads wait in a queue until the test fills or fails them.
 * Ad notifications and listener calls are raised by the test itself, through the stored callbacks.
 * Nothing here locks, so a double and its test belong on one thread.
 */
#pragma once
// Test doubles for every backend and service: each one records what it was
// asked to do, so tests can check calls without a device.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Ads.h"
#include "platform/Analytics.h"
#include "platform/Audio.h"
#include "platform/Backends.h"
#include "platform/Device.h"
#include "platform/Haptics.h"

namespace clearlot::testing {

// Keeps the inherited ReadProblem and Stamp, so a missing file gives no reason and the stamp stays
// 0, which tells callers that unchanged bytes cannot be vouched for. A file mapped to empty text
// still counts as present.
class MemoryAssets final : public IAssetSource {
public:
    std::map<std::string, std::string> files;
    std::optional<std::string> ReadText(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
};

class MemoryPrefsBackend final : public IPrefsBackend {
public:
    std::optional<std::string> stored;
    std::vector<std::string> setAside;
    int stores = 0;
    bool failWrites = false;
    std::optional<std::string> Load() override { return stored; }
    bool Store(const std::string& bytes) override {
        // A refused write leaves both the old bytes and the count alone, so `stores` counts
        // successful writes only.
        if (failWrites) return false;
        ++stores;
        stored = bytes;
        return true;
    }
    std::string SetAside() override {
        // The number is taken before the push, so the first store set aside is "prefs.corrupt-1"
        // and the second "prefs.corrupt-2".
        std::string name = "prefs.corrupt-" + std::to_string(setAside.size() + 1);
        // With nothing stored an empty entry is still pushed, which keeps the names and the list
        // in step.
        setAside.push_back(stored.value_or(""));
        // After this, Load answers as if no store had ever existed, until the next successful
        // Store.
        stored.reset();
        return name;
    }
};

class RecordingLog final : public ILogSink {
public:
    std::vector<std::pair<LogLevel, std::string>> lines;
    // The view may point at a buffer that dies after the call, so the text is copied.
    void Write(LogLevel level, std::string_view line) override { lines.emplace_back(level, std::string(line)); }
    // Case-sensitive, and matched within one line at a time: a fragment spread over two lines is
    // not found.
    bool Contains(std::string_view fragment) const {
        for (auto& [lvl, l] : lines)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }
};

class RecordingEvents final : public IEventSink {
public:
    std::vector<std::string> lines;
    void WriteLine(std::string_view json) override { lines.emplace_back(json); }
};

class RecordingAudio final : public IAudio {
public:
    struct Call {
        std::string what;  // "oneshot", "start", "stop"
        std::string clip;
        float volume = 0;
        bool loop = false;
        int voice = 0;
    };
    std::vector<Call> calls;
    std::map<std::string, float> lengths;
    int nextVoice = 1;
    // Leaves `voice` at 0, which StartVoice does not hand out because its ids begin at 1.
    void PlayOneShot(const std::string& clip, float volume) override { calls.push_back({"oneshot", clip, volume}); }
    int StartVoice(const std::string& clip, float volume, bool loop) override {
        // Ids are not reused after a stop: the first voice is 1, the next 2, so a "stop" entry can
        // be paired with its "start".
        int v = nextVoice++;
        calls.push_back({"start", clip, volume, loop, v});
        return v;
    }
    void StopVoice(int voice) override { calls.push_back({"stop", "", 0, false, voice}); }
    float ClipLength(const std::string& clip) const override {
        // Looks up without operator[], which would insert the clip and cannot be used in a const
        // method.
        auto it = lengths.find(clip);
        return it == lengths.end() ? 0.0f : it->second;
    }
};

class RecordingHaptics final : public IHaptics {
public:
    int initialized = 0;
    std::vector<int> pulses;
    void Initialize() override { ++initialized; }
    void Vibrate(int ms) override { pulses.push_back(ms); }
};

class FakeDevice final : public IDevice {
public:
    int memoryMB = 4096;
    Reachability reach = Reachability::ViaLocalArea;
    // Stands still at the struct's defaults, midnight on 1 January 2026, until a test changes it.
    LocalDateTime now{};
    std::vector<std::string> opened;
    int SystemMemoryMB() const override { return memoryMB; }
    Reachability InternetReachability() const override { return reach; }
    LocalDateTime LocalNow() const override { return now; }
    void OpenURL(const std::string& url) override { opened.push_back(url); }
};

class RecordingFullScreenAd final : public IFullScreenAd {
public:
    explicit RecordingFullScreenAd(FullScreenAdKind k) : kind_(k) {}
    bool canShow = true;
    int shows = 0;
    bool destroyed = false;
    std::function<void(const AdReward&)> onEarned;
    FullScreenAdKind kind() const override { return kind_; }
    // Show touches neither flag, so a test clears `canShow` itself to imitate a spent or stale ad.
    bool CanShowAd() const override { return canShow && !destroyed; }
    void Show(std::function<void(const AdReward&)> earned) override {
        ++shows;
        // Kept rather than called: the reward is earned when the test invokes it. A second Show
        // replaces the first callback.
        onEarned = std::move(earned);
    }
    void Destroy() override { destroyed = true; }
    std::string ResponseInfo() const override { return "recorded"; }

private:
    FullScreenAdKind kind_;
};

class RecordingBannerView final : public IBannerView {
public:
    RecordingBannerView(std::string u, AdSize s, AdPosition p) : unit(std::move(u)), size_(s), position_(p) {}
    std::string unit;
    int loads = 0, shows = 0, hides = 0;
    bool destroyed = false;
    void Load() override { ++loads; }
    void Show() override { ++shows; }
    void Hide() override { ++hides; }
    void Destroy() override { destroyed = true; }
    std::string ResponseInfo() const override { return "recorded"; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }

private:
    AdSize size_;
    AdPosition position_;
};

// Holds every load until the test completes it, as a network in flight would.
class RecordingPrimaryNetwork final : public IPrimaryAdNetwork {
public:
    struct PendingLoad {
        FullScreenAdKind kind;
        std::string unit;
        FullScreenLoadDone done;
    };
    int initialized = 0;
    bool mainThread = false;
    std::vector<PendingLoad> loads;
    std::vector<std::shared_ptr<RecordingBannerView>> banners;
    void Initialize(std::function<void()> done) override {
        ++initialized;
        // Completes before Initialize returns, unlike the loads. The check matters because calling
        // an empty std::function throws.
        if (done) done();
    }
    void SetRaiseEventsOnMainThread(bool on) override { mainThread = on; }
    void Load(FullScreenAdKind kind, const std::string& unit, FullScreenLoadDone done) override {
        loads.push_back({kind, unit, std::move(done)});
    }
    std::shared_ptr<IBannerView> CreateBannerView(const std::string& unit, AdSize size, AdPosition position) override {
        // Sharing ownership here keeps a view open to inspection after the game has dropped it.
        banners.push_back(std::make_shared<RecordingBannerView>(unit, size, position));
        return banners.back();
    }
    // Counts loads still waiting, not all ever requested: two interstitial loads followed by one
    // Fill give 1.
    int LoadsOf(FullScreenAdKind kind) const {
        int n = 0;
        for (auto& l : loads) n += l.kind == kind;
        return n;
    }
    // Completes the oldest load of `kind` with an ad (returned) or with an error.
    std::shared_ptr<RecordingFullScreenAd> Fill(FullScreenAdKind kind) {
        auto ad = std::make_shared<RecordingFullScreenAd>(kind);
        // Take removes the load before its completion runs, so a completion that asks for another
        // ad can safely append to `loads`. With no load waiting, the ad is still returned but
        // nobody is told of it.
        if (auto done = Take(kind)) done(ad, nullptr);
        return ad;
    }
    void Fail(FullScreenAdKind kind, const std::string& message = "no fill") {
        // Lives on the stack, so the completion must copy what it wants to keep from the pointer.
        AdError e{3, message};
        if (auto done = Take(kind)) done(nullptr, &e);
    }

private:
    FullScreenLoadDone Take(FullScreenAdKind kind) {
        for (auto it = loads.begin(); it != loads.end(); ++it)
            if (it->kind == kind) {
                // Moved out first because erase destroys the element. With interstitial A,
                // rewarded B and interstitial C waiting, taking an interstitial yields A and
                // leaves B, C.
                FullScreenLoadDone d = std::move(it->done);
                loads.erase(it);
                return d;
            }
        // Becomes an empty function, which Fill and Fail test for before calling.
        return nullptr;
    }
};

// Each call replaces `listener`, so a test reports back through the one passed most recently.
class RecordingSecondaryNetwork final : public ISecondaryAdNetwork {
public:
    std::vector<std::pair<std::string, std::string>> calls;  // ("init" | "load" | "show", unit or game id)
    bool testMode = false;
    std::shared_ptr<ISecondaryAdListener> listener;
    void Initialize(const std::string& gameId, bool test, std::shared_ptr<ISecondaryAdListener> l) override {
        calls.emplace_back("init", gameId);
        testMode = test;
        listener = std::move(l);
    }
    void Load(const std::string& unit, std::shared_ptr<ISecondaryAdListener> l) override {
        calls.emplace_back("load", unit);
        listener = std::move(l);
    }
    void Show(const std::string& unit, std::shared_ptr<ISecondaryAdListener> l) override {
        calls.emplace_back("show", unit);
        listener = std::move(l);
    }
    int Count(const std::string& what, const std::string& unit) const {
        int n = 0;
        for (auto& c : calls) n += c.first == what && c.second == unit;
        return n;
    }
};

class RecordingAnalytics final : public IAnalytics {
public:
    struct Event {
        std::string name, parameter, value;
    };
    AnalyticsDependencyStatus status = AnalyticsDependencyStatus::Available;
    bool collection = false;
    std::optional<bool> consent;  // unset until the game says
    int checks = 0;
    // When set, the check's completion waits here until a test calls it.
    bool holdCompletion = false;
    // Holds one completion: a second check while holding overwrites the first. The test picks the
    // status it passes, since `status` is used only for immediate answers.
    std::function<void(AnalyticsDependencyStatus)> heldCompletion;
    std::map<std::string, std::string> properties;
    std::vector<Event> events;
    void CheckDependencies(std::function<void(AnalyticsDependencyStatus)> done) override {
        ++checks;
        if (holdCompletion) heldCompletion = std::move(done);
        else if (done) done(status);
    }
    void SetPlayerConsent(bool granted) override { consent = granted; }
    void SetCollectionEnabled(bool on) override { collection = on; }
    void SetUserProperty(const std::string& n, const std::string& v) override { properties[n] = v; }
    void LogEvent(const std::string& n, const std::string& p, const std::string& v) override {
        // Recorded whatever `consent` and `collection` say, so a test sees what the game sent even
        // while either is off.
        events.push_back({n, p, v});
    }
};

}  // namespace clearlot::testing
