#include "game/feedback/Settings.h"

#include <iterator>

#include "engine/Prefs.h"

namespace clearlot {

namespace settings {
bool IsOn(const Prefs& prefs, const char* key) { return prefs.GetInt(key, 1) != 0; }
void Set(Prefs& prefs, const char* key, bool on) { prefs.SetInt(key, on ? 1 : 0); }
}  // namespace settings

bool GatedAudio::Allowed(const std::string& clip) const {
    return settings::IsOn(*prefs_, IsMusic(clip) ? settings::kMusic : settings::kSound);
}

void GatedAudio::PlayOneShot(const std::string& clip, float volume) {
    if (Allowed(clip)) inner_->PlayOneShot(clip, volume);
}

int GatedAudio::StartVoice(const std::string& clip, float volume, bool loop) {
    Voice v{clip, volume, loop, -1};
    if (Allowed(clip)) {
        v.inner = inner_->StartVoice(clip, volume, loop);
        // A device that could not start it says so as before.
        if (v.inner < 0) return v.inner;
    }
    int id = nextId_++;
    // A single voice that was never heard is not brought back later.
    if (loop || v.inner >= 0) voices_[id] = v;
    if (voices_.size() > 256) {
        // Single voices end by themselves; only loops need remembering for long.
        for (auto it = voices_.begin(); it != voices_.end();)
            it = it->second.loop || it->first == id ? std::next(it) : voices_.erase(it);
    }
    return id;
}

void GatedAudio::StopVoice(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (it->second.inner >= 0) inner_->StopVoice(it->second.inner);
    voices_.erase(it);
}

void GatedAudio::Refresh() {
    for (auto& [id, v] : voices_) {
        bool allowed = Allowed(v.clip);
        if (!allowed && v.inner >= 0) {
            inner_->StopVoice(v.inner);
            v.inner = -1;
        } else if (allowed && v.inner < 0 && v.loop) {
            v.inner = inner_->StartVoice(v.clip, v.volume, v.loop);
        }
    }
}

void GatedHaptics::Vibrate(int milliseconds) {
    if (settings::IsOn(*prefs_, settings::kHaptics)) inner_->Vibrate(milliseconds);
}

}  // namespace clearlot
