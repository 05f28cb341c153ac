/*
 * Carries the engine's calls for sound, haptics, device facts, preferences, log lines and events
 * over to the page's JavaScript. Sound alone keeps state here: a clip's length is recorded when
 * its samples are made, and that record is what stops a second making. Clips are made on demand by
 * a length query or a play, and the others by a chain of zero-delay timeouts. The chain starts
 * from the constructor or from the page's unlock call, whichever finds both a WebAudio and an
 * audio context.
 */
#include "frontends/web/WebServices.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sfx/Synth.h"

namespace clearlot::web {

namespace {

// The page side of each service lives in pre.js (Module.clearlotWeb).
EM_JS(void, JsAddClip, (const char* name, const std::int16_t* samples, int count, int rate), {
    Module.clearlotWeb.audio.addClip(UTF8ToString(name), HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
});
EM_JS(void, JsPlay, (const char* name, float volume, int loop, int voice), {
    Module.clearlotWeb.audio.play(UTF8ToString(name), volume, !!loop, voice);
});
EM_JS(void, JsStop, (int voice), { Module.clearlotWeb.audio.stop(voice); });
// Tells that the context exists, not that it is running.
EM_JS(int, JsAudioUnlocked, (), { return Module.clearlotWeb.audio.ctx ? 1 : 0; });
EM_JS(void, JsPageVisible, (int visible), { Module.clearlotWeb.audio.setPageVisible(!!visible); });
EM_JS(void, JsVibrate, (int ms), { Module.clearlotWeb.vibrate(ms); });
// The browser reports gigabytes, so 0.5 becomes 512; 0 means it does not tell.
EM_JS(int, JsMemoryMB, (), { return navigator.deviceMemory ? Math.round(navigator.deviceMemory * 1024) : 0; });
// Only a connection that calls itself cellular gives 1; online without navigator.connection counts
// as 2.
EM_JS(int, JsReachability, (), {
    if (!navigator.onLine) return 0;
    var c = navigator.connection;
    return c && c.type === 'cellular' ? 1 : 2;
});
// Writes six ints, so `out` must have room for them. The shift turns a byte address into an index
// of 32-bit cells, and getMonth counts from 0, hence the + 1.
EM_JS(void, JsLocalNow, (int* out), {
    var d = new Date();
    var v = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()];
    for (var i = 0; i < 6; ++i) HEAP32[(out >> 2) + i] = v[i];
});
EM_JS(void, JsOpenUrl, (const char* url), { Module.clearlotWeb.openUrl(UTF8ToString(url)); });
EM_JS(void, JsPersist, (), { Module.clearlotWeb.persist(); });
EM_JS(void, JsLog, (int level, const char* text, int length), {
    var line = UTF8ToString(text, length);
    if (level >= 3) console.error(line);
    else if (level == 2) console.warn(line);
    else if (level == 1) console.info(line);
    else console.debug(line);
});
EM_JS(void, JsEvent, (const char* json, int length), { Module.clearlotWeb.event(UTF8ToString(json, length)); });

}  // namespace

namespace {
WebAudio* unlockListener = nullptr;
}

WebAudio::WebAudio() {
    unlockListener = this;
    // A touch during loading came before this.
    if (JsAudioUnlocked()) MakeTheRest();
}

WebAudio::~WebAudio() {
    // A WebAudio made later may have taken the place; it must keep getting the unlock call.
    if (unlockListener == this) unlockListener = nullptr;
    // The flag is true just while a timeout is pending, and that timeout holds a bare pointer to
    // this object.
    if (makingTheRest_) emscripten_clear_timeout(timer_);
}

void WebAudio::Ensure(const std::string& clip) const {
    if (lengths_.count(clip)) return;
    const auto& names = sfx::ClipNames();
    // An unknown name gets no entry, so ClipLength answers 0 for it.
    if (std::find(names.begin(), names.end(), clip) == names.end()) return;
    std::vector<std::int16_t> samples = sfx::Synthesize(clip);
    // The same sum as a WAV file's length read in the window: whole samples over the rate.
    lengths_[clip] = static_cast<float>(static_cast<double>(samples.size()) / sfx::kSampleRate);
    // The page sees a view into this vector's memory, good only until Ensure returns.
    JsAddClip(clip.c_str(), samples.data(), static_cast<int>(samples.size()), sfx::kSampleRate);
}

void WebAudio::MakeTheRest() {
    // A second call while the chain runs would start another and lose the first one's timer id.
    if (makingTheRest_) return;
    makingTheRest_ = true;
    timer_ = emscripten_set_timeout(&WebAudio::MakeNext, 0, this);
}

void WebAudio::MakeNext(void* self) {
    auto* audio = static_cast<WebAudio*>(self);
    // The search restarts from the first name every time, so clips made on demand between two
    // tasks are skipped. With three clips and one already made, two tasks make clips and a third
    // finds none left and ends the chain.
    for (const std::string& name : sfx::ClipNames())
        if (!audio->lengths_.count(name)) {
            audio->Ensure(name);
            audio->timer_ = emscripten_set_timeout(&WebAudio::MakeNext, 0, audio);
            return;
        }
    audio->makingTheRest_ = false;
}

// Before the first touch a one-shot is not heard: it need not be made for that.
void WebAudio::PlayOneShot(const std::string& clip, float volume) {
    if (JsAudioUnlocked()) Ensure(clip);
    JsPlay(clip.c_str(), volume, 0, 0);
}

// A loop starts on the page as soon as its clip is there.
int WebAudio::StartVoice(const std::string& clip, float volume, bool loop) {
    // A loop is not made here, so its start does not hold up the caller; the chain gets to its
    // clip.
    if (!loop && JsAudioUnlocked()) Ensure(clip);
    // Voices count from 1, as one-shots pass 0.
    int voice = nextVoice_++;
    JsPlay(clip.c_str(), volume, loop ? 1 : 0, voice);
    return voice;
}

void WebAudio::StopVoice(int voice) { JsStop(voice); }

float WebAudio::ClipLength(const std::string& clip) const {
    // This may synthesize the clip within the call, even before sound is unlocked.
    Ensure(clip);
    auto it = lengths_.find(clip);
    return it == lengths_.end() ? 0.0f : it->second;
}

void WebAudio::SetPageVisible(bool visible) { JsPageVisible(visible ? 1 : 0); }

void WebHaptics::Vibrate(int milliseconds) {
    if (milliseconds > 0) JsVibrate(milliseconds);
}

int WebDevice::SystemMemoryMB() const { return JsMemoryMB(); }

Reachability WebDevice::InternetReachability() const {
    switch (JsReachability()) {
        case 1: return Reachability::ViaCarrier;
        case 2: return Reachability::ViaLocalArea;
        default: return Reachability::NotReachable;
    }
}

LocalDateTime WebDevice::LocalNow() const {
    int v[6] = {};
    JsLocalNow(v);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

void WebDevice::OpenURL(const std::string& url) { JsOpenUrl(url.c_str()); }

void PersistFolder() { JsPersist(); }

bool IdbPrefsBackend::Store(const std::string& bytes) {
    // The file comes first: after a failed write there is nothing new to hand to IndexedDB.
    if (!file_.Store(bytes)) return false;
    JsPersist();
    return true;
}

std::string IdbPrefsBackend::SetAside() {
    std::string name = file_.SetAside();
    if (!name.empty()) JsPersist();
    return name;
}

void ConsoleLogSink::Write(LogLevel level, std::string_view line) {
    // A string_view need not end in a zero byte, so its length goes along.
    JsLog(static_cast<int>(level), line.data(), static_cast<int>(line.size()));
}

void PageEventSink::WriteLine(std::string_view json) { JsEvent(json.data(), static_cast<int>(json.size())); }

}  // namespace clearlot::web

// The page's first touch, click or key made its audio context (pre.js).
extern "C" EMSCRIPTEN_KEEPALIVE void clearlot_audio_unlocked() {
    // With no WebAudio yet the call does nothing; the constructor checks for the context itself.
    if (clearlot::web::unlockListener) clearlot::web::unlockListener->MakeTheRest();
}
