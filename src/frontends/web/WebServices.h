#pragma once
// The browser's services behind the engine's interfaces: Web Audio for sound,
// navigator.vibrate for haptics, navigator.onLine and the clock for device
// facts, IndexedDB for the preference store, and the page's console and
// event list for the developer log and the game's events.
#include <map>
#include <string>
#include <string_view>

#include "frontends/common/FilePrefsBackend.h"
#include "platform/Audio.h"
#include "platform/Backends.h"
#include "platform/Device.h"
#include "platform/Haptics.h"

namespace clearlot::web {

// Clips are synthesized in the page (nothing to download) and handed to Web
// Audio as buffers. The page's audio context is made and resumed by the first
// touch, click or key, as browsers allow no sound before one; one-shots asked
// for before that are dropped, loops start when it comes. Making every clip
// takes a phone about a second, so none is made for the first frame: a clip
// is made when the game first asks for its length or plays it once sound
// can be heard, and the rest (the music among them) one at a time after the
// first touch. Lengths come from the samples either way, so the game's sound
// guards time out exactly as in the window and headless.
class WebAudio final : public IAudio {
public:
    // Makes the clips that are left once sound can be heard (see clearlot_audio_unlocked).
    WebAudio();
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    void PlayOneShot(const std::string& clip, float volume) override;
    int StartVoice(const std::string& clip, float volume, bool loop) override;
    void StopVoice(int voice) override;
    float ClipLength(const std::string& clip) const override;

    // While the page is hidden nothing sounds.
    void SetPageVisible(bool visible);

    // After the page's first touch: the clips not made yet, one a task, so that no frame waits for them all.
    void MakeTheRest();

private:
    // Makes `clip` and hands it to the page, once.
    void Ensure(const std::string& clip) const;
    static void MakeNext(void* self);

    mutable std::map<std::string, float> lengths_;
    bool makingTheRest_ = false;
    long timer_ = 0;
    int nextVoice_ = 1;
};

class WebHaptics final : public IHaptics {
public:
    void Initialize() override {}
    // A pulse through navigator.vibrate where the browser has it, once the
    // person has touched the page (browsers refuse it before).
    void Vibrate(int milliseconds) override;
};

class WebDevice final : public IDevice {
public:
    // navigator.deviceMemory where the browser tells it.
    int SystemMemoryMB() const override;
    // navigator.onLine; a cellular connection reads as via carrier.
    Reachability InternetReachability() const override;
    LocalDateTime LocalNow() const override;
    // Opens http and https addresses in a new tab; anything else is refused.
    void OpenURL(const std::string& url) override;
};

// The preference file on the IndexedDB-backed folder the page mounts. Each
// store replaces the file whole and is then handed on to IndexedDB, so a
// reload or a closed tab keeps it; a log beside it would only make every
// hand-over copy the log's full size.
class IdbPrefsBackend final : public IPrefsBackend {
public:
    explicit IdbPrefsBackend(std::string path) : file_(std::move(path), FilePrefsBackend::Journal::Off) {}
    std::optional<std::string> Load() override { return file_.Load(); }
    bool Store(const std::string& bytes) override;
    std::string SetAside() override;
    const std::string& lastError() const override { return file_.lastError(); }

private:
    FilePrefsBackend file_;
};

// Hands the IndexedDB-backed folder's changes on to IndexedDB.
void PersistFolder();

// Developer log lines go to the console at their own level.
class ConsoleLogSink final : public ILogSink {
public:
    void Write(LogLevel level, std::string_view line) override;
};

// Game events are kept on the page (window.clearlot.events) for tests and tools.
class PageEventSink final : public IEventSink {
public:
    void WriteLine(std::string_view json) override;
};

}  // namespace clearlot::web
