#include "frontends/desktop/SdlServices.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "progression/RateUsController.h"

namespace clearlot::desktop {

namespace {
constexpr int kMixChannels = 32;
// The rate the clips are made at: mixing at it spares resampling every clip
// as it loads (SDL converts the mixed stream if the device wants another).
constexpr int kMixRate = 44100;
}  // namespace

SdlAudio::~SdlAudio() {
    if (deviceOpen_) {
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::string SdlAudio::Open(const std::string& soundDir) {
    std::string note;
    std::vector<std::string> skipped;
    lengths_ = ReadClipLengths(soundDir, &skipped);
    if (!skipped.empty()) note = "sound " + skipped.front() + ": not a PCM WAV file, left out";
    if (lengths_.empty()) return "sounds " + soundDir + ": no clips found; playing muted";

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no sound: ") + SDL_GetError() + "; playing muted";
    // Asking a driver with no devices to open one only fills stderr with its complaints.
    const char* driver = SDL_GetCurrentAudioDriver();
    bool virtualDriver = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
    if (!virtualDriver && SDL_GetNumAudioDevices(0) == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::string("no sound device (") + (driver ? driver : "no driver") + " lists none); playing muted";
    }
    if (Mix_OpenAudio(kMixRate, AUDIO_S16SYS, 2, 1024) != 0) {
        std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return "no sound device (" + why + "); playing muted";
    }
    deviceOpen_ = true;
    soundDir_ = soundDir;
    Mix_AllocateChannels(kMixChannels);
    channelVoice_.assign(kMixChannels, 0);
    return note;
}

Mix_Chunk* SdlAudio::Chunk(const std::string& clip) {
    if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
    if (!lengths_.count(clip)) return nullptr;
    std::string path = (std::filesystem::path(soundDir_) / (clip + ".wav")).string();
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    // A clip that will not load stays silent rather than being tried every
    // time; it is read at first play, so this is where the player hears of it.
    if (!chunk) std::fprintf(stderr, "clearlot: sound %s: %s; it stays silent\n", path.c_str(), Mix_GetError());
    chunks_[clip] = chunk;
    return chunk;
}

int SdlAudio::Play(const std::string& clip, float volume, bool loop) {
    ++plays_;
    if (!deviceOpen_) return 0;
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return 0;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(channelVoice_.size())) return 0;
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    int voice = nextVoice_++;
    channelVoice_[static_cast<std::size_t>(channel)] = voice;
    return voice;
}

void SdlAudio::PlayOneShot(const std::string& clip, float volume) { Play(clip, volume, false); }

int SdlAudio::StartVoice(const std::string& clip, float volume, bool loop) {
    int voice = Play(clip, volume, loop);
    // The engine wants an id even while muted, so that stopping it is harmless.
    return voice != 0 ? voice : -(nextVoice_++);
}

void SdlAudio::StopVoice(int voice) {
    if (!deviceOpen_ || voice <= 0) return;
    for (std::size_t ch = 0; ch < channelVoice_.size(); ++ch)
        if (channelVoice_[ch] == voice) {
            // Only if the channel still plays this voice: a finished one may have been reused.
            if (Mix_Playing(static_cast<int>(ch))) Mix_HaltChannel(static_cast<int>(ch));
            channelVoice_[ch] = 0;
        }
}

float SdlAudio::ClipLength(const std::string& clip) const {
    auto it = lengths_.find(clip);
    return it == lengths_.end() ? 0.0f : it->second;
}

SdlHaptics::~SdlHaptics() {
    if (device_) SDL_HapticClose(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHaptics::Initialize() {
    ++initializations_;
    if (device_) return;
    if (!subsystem_) subsystem_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    if (!subsystem_ || SDL_NumHaptics() <= 0) return;
    device_ = SDL_HapticOpen(0);
    if (device_ && SDL_HapticRumbleInit(device_) != 0) {
        SDL_HapticClose(device_);
        device_ = nullptr;
    }
}

void SdlHaptics::Vibrate(int milliseconds) {
    ++pulses_;
    lastMs_ = milliseconds;
    if (device_ && milliseconds > 0) SDL_HapticRumblePlay(device_, 0.6f, static_cast<Uint32>(milliseconds));
}

int SdlDevice::SystemMemoryMB() const { return SDL_GetSystemRAM(); }

Reachability SdlDevice::InternetReachability() const {
    Uint64 now = SDL_GetTicks64();
    if (reachKnown_ && now - reachAt_ < 1000) return reach_;
    reachKnown_ = true;
    reachAt_ = now;
    reach_ = Reachability::NotReachable;
    // Any interface that is up and not a loopback counts as a local network.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return reach_;
    for (ifaddrs* a = list; a; a = a->ifa_next)
        if (a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK))
            reach_ = Reachability::ViaLocalArea;
    freeifaddrs(list);
    return reach_;
}

LocalDateTime SdlDevice::LocalNow() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void SdlDevice::OpenURL(const std::string& url) {
    // The system hands a URL to whatever claims its scheme; only web pages may go there.
    if (!RateUsController::IsHttpsAddress(url)) return;
    SDL_OpenURL(url.c_str());
}

}  // namespace clearlot::desktop
