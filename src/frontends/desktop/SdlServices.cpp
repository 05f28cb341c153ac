#include "frontends/desktop/SdlServices.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace clearlot::desktop {

namespace {

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr int kMixChannels = 32;

}  // namespace

double WavSeconds(const std::vector<unsigned char>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return -1;
    std::uint32_t rate = 0, blockAlign = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = U32(b, at + 4);
        const unsigned char* id = b.data() + at;
        if (std::memcmp(id, "fmt ", 4) == 0 && at + 8 + 16 <= b.size()) {
            rate = U32(b, at + 12);
            blockAlign = U16(b, at + 20);
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (rate == 0 || blockAlign == 0) return -1;
            std::size_t available = b.size() - (at + 8);
            std::size_t bytes = std::min<std::size_t>(size, available);
            return static_cast<double>(bytes / blockAlign) / rate;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

SdlAudio::~SdlAudio() {
    if (deviceOpen_) {
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::string SdlAudio::Open(const std::string& soundDir) {
    std::string note;
    std::error_code ec;
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    for (auto it = std::filesystem::directory_iterator(soundDir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".wav") continue;
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        double seconds = WavSeconds(bytes);
        if (seconds < 0) {
            note = "sound " + path.string() + ": not a PCM WAV file, left out";
            continue;
        }
        lengths_[path.stem().string()] = static_cast<float>(seconds);
        files.emplace_back(path.stem().string(), std::move(bytes));
    }
    if (ec || lengths_.empty()) return "sounds " + soundDir + ": no clips found; playing muted";

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no sound: ") + SDL_GetError() + "; playing muted";
    // Asking a driver with no devices to open one only fills stderr with its complaints.
    const char* driver = SDL_GetCurrentAudioDriver();
    bool virtualDriver = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
    if (!virtualDriver && SDL_GetNumAudioDevices(0) == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::string("no sound device (") + (driver ? driver : "no driver") + " lists none); playing muted";
    }
    if (Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 1024) != 0) {
        std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return "no sound device (" + why + "); playing muted";
    }
    deviceOpen_ = true;
    Mix_AllocateChannels(kMixChannels);
    channelVoice_.assign(kMixChannels, 0);
    for (auto& [name, bytes] : files) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) {
            note = "sound " + name + ".wav: " + Mix_GetError();
            continue;
        }
        chunks_[name] = chunk;
    }
    return note;
}

int SdlAudio::Play(const std::string& clip, float volume, bool loop) {
    ++plays_;
    if (!deviceOpen_) return 0;
    auto it = chunks_.find(clip);
    if (it == chunks_.end()) return 0;
    int channel = Mix_PlayChannel(-1, it->second, loop ? -1 : 0);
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
    // Any interface that is up and not a loopback counts as a local network.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return Reachability::NotReachable;
    Reachability r = Reachability::NotReachable;
    for (ifaddrs* a = list; a; a = a->ifa_next)
        if (a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK))
            r = Reachability::ViaLocalArea;
    freeifaddrs(list);
    return r;
}

LocalDateTime SdlDevice::LocalNow() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void SdlDevice::OpenURL(const std::string& url) { SDL_OpenURL(url.c_str()); }

}  // namespace clearlot::desktop
