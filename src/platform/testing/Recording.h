#pragma once
// Test doubles for every backend and service: each one records what it was
// asked to do, so tests can check calls without a device.
#include <functional>
#include <map>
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
        if (failWrites) return false;
        ++stores;
        stored = bytes;
        return true;
    }
    std::string SetAside() override {
        std::string name = "prefs.corrupt-" + std::to_string(setAside.size() + 1);
        setAside.push_back(stored.value_or(""));
        stored.reset();
        return name;
    }
};

class RecordingLog final : public ILogSink {
public:
    std::vector<std::pair<LogLevel, std::string>> lines;
    void Write(LogLevel level, std::string_view line) override { lines.emplace_back(level, std::string(line)); }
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
    void PlayOneShot(const std::string& clip, float volume) override { calls.push_back({"oneshot", clip, volume}); }
    int StartVoice(const std::string& clip, float volume, bool loop) override {
        int v = nextVoice++;
        calls.push_back({"start", clip, volume, loop, v});
        return v;
    }
    void StopVoice(int voice) override { calls.push_back({"stop", "", 0, false, voice}); }
    float ClipLength(const std::string& clip) const override {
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
    LocalDateTime now{};
    std::vector<std::string> opened;
    int SystemMemoryMB() const override { return memoryMB; }
    Reachability InternetReachability() const override { return reach; }
    LocalDateTime LocalNow() const override { return now; }
    void OpenURL(const std::string& url) override { opened.push_back(url); }
};

class RecordingAdNetwork final : public IAdNetwork {
public:
    IAdListener* listener = nullptr;
    std::vector<std::pair<std::string, AdFormat>> calls;  // "load", "show", "hide"
    std::map<AdFormat, bool> loaded;
    void Initialize(IAdListener* l) override { listener = l; }
    bool Supports(AdFormat) const override { return true; }
    void Load(AdFormat f, const std::string&) override { calls.emplace_back("load", f); }
    bool IsLoaded(AdFormat f) const override {
        auto it = loaded.find(f);
        return it != loaded.end() && it->second;
    }
    void Show(AdFormat f) override { calls.emplace_back("show", f); }
    void Hide(AdFormat f) override { calls.emplace_back("hide", f); }
    // Delivers a notification as the network would.
    void Notify(AdFormat f, AdOutcome o, const std::string& detail = "") {
        if (listener) listener->OnAdEvent(f, o, detail);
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
    std::function<void(AnalyticsDependencyStatus)> heldCompletion;
    std::map<std::string, std::string> properties;
    std::vector<Event> events;
    void CheckDependencies(std::function<void(AnalyticsDependencyStatus)> done) override {
        ++checks;
        if (holdCompletion)
            heldCompletion = std::move(done);
        else if (done)
            done(status);
    }
    void SetPlayerConsent(bool granted) override { consent = granted; }
    void SetCollectionEnabled(bool on) override { collection = on; }
    void SetUserProperty(const std::string& n, const std::string& v) override { properties[n] = v; }
    void LogEvent(const std::string& n, const std::string& p, const std::string& v) override {
        events.push_back({n, p, v});
    }
};

}  // namespace clearlot::testing
