#include "frontends/desktop/SdlServices.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "game/progression/RateUsController.h"

namespace clearlot::desktop {

namespace {
constexpr int kMixChannels = 32;
// The rate the clips are made at: mixing at it spares resampling every clip
// as it loads (SDL converts the mixed stream if the device wants another).
constexpr int kMixRate = 44100;
}  // namespace

SdlAudio::~SdlAudio() {
    if (deviceOpen_ && !leftForExit_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::SilenceForExit() {
    if (!deviceOpen_) return;
    // Once this returns the callback is not running and is not called again.
    SDL_PauseAudioDevice(device_, 1);
    leftForExit_ = true;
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
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // 512 frames: a tap is heard within 12 ms of being mixed.
    want.samples = 512;
    want.callback = &SdlAudio::Fill;
    want.userdata = this;
    // No changes allowed: where the device runs at another rate or format,
    // SDL converts the mixed stream.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return "no sound device (" + why + "); playing muted";
    }
    deviceOpen_ = true;
    soundDir_ = soundDir;
    channels_.assign(kMixChannels, MixerChannel{});
    channelVoice_.assign(kMixChannels, 0);
    SDL_PauseAudioDevice(device_, 0);
    return note;
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
    auto& audio = *static_cast<SdlAudio*>(self);
    MixChannels(audio.channels_, {reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2});
}

std::shared_ptr<const ClipSamples> SdlAudio::Samples(const std::string& clip) {
    if (auto it = clips_.find(clip); it != clips_.end()) return it->second;
    if (!lengths_.count(clip)) return nullptr;
    std::string path = (std::filesystem::path(soundDir_) / (clip + ".wav")).string();
    std::shared_ptr<ClipSamples> samples;
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    std::string problem;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
        problem = SDL_GetError();
    } else {
        // Into the mixing format, if the file is in another.
        SDL_AudioCVT cvt;
        int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, kMixRate);
        if (built < 0) {
            problem = SDL_GetError();
        } else {
            std::vector<Uint8> bytes(static_cast<std::size_t>(length) *
                                     static_cast<std::size_t>(built ? cvt.len_mult : 1));
            std::memcpy(bytes.data(), data, length);
            cvt.buf = bytes.data();
            cvt.len = static_cast<int>(length);
            if (built && SDL_ConvertAudio(&cvt) != 0) {
                problem = SDL_GetError();
            } else {
                std::size_t converted = built ? static_cast<std::size_t>(cvt.len_cvt) : length;
                samples = std::make_shared<ClipSamples>(converted / 2);
                std::memcpy(samples->data(), bytes.data(), samples->size() * 2);
            }
        }
        SDL_FreeWAV(data);
    }
    // A clip that will not load stays silent rather than being tried every
    // time; it is read at first play, so this is where the player hears of it.
    if (!samples) std::fprintf(stderr, "clearlot: sound %s: %s; it stays silent\n", path.c_str(), problem.c_str());
    clips_[clip] = samples;
    return samples;
}

int SdlAudio::Play(const std::string& clip, float volume, bool loop) {
    ++plays_;
    if (!deviceOpen_) return 0;
    std::shared_ptr<const ClipSamples> samples = Samples(clip);
    if (!samples) return 0;
    int level = static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MixerChannel::kFullVolume + 0.5f);
    SDL_LockAudioDevice(device_);
    auto slot = std::find_if(channels_.begin(), channels_.end(), [](const MixerChannel& c) { return !c.clip; });
    if (slot != channels_.end()) *slot = {samples, 0, level, loop};
    SDL_UnlockAudioDevice(device_);
    // Every channel busy: the clip is dropped, as a mixer with no free channel does.
    if (slot == channels_.end()) return 0;
    int voice = nextVoice_++;
    channelVoice_[static_cast<std::size_t>(slot - channels_.begin())] = voice;
    return voice;
}

int SdlAudio::voicesPlaying() const {
    if (!deviceOpen_) return 0;
    SDL_LockAudioDevice(device_);
    int n = static_cast<int>(
        std::count_if(channels_.begin(), channels_.end(), [](const MixerChannel& c) { return c.clip != nullptr; }));
    SDL_UnlockAudioDevice(device_);
    return n;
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
            // Its channel started no other voice since (a start takes the
            // channel over in this table), so this silences nothing else.
            SDL_LockAudioDevice(device_);
            channels_[ch] = {};
            SDL_UnlockAudioDevice(device_);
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
