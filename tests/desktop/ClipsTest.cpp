// The sound clips the build synthesizes: every clip the game names exists,
// is audible, has the length the game's sound guards rely on, and the music
// loops without a click. The audio service reports those lengths even muted.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontends/common/ClipLengths.h"
#include "frontends/desktop/SdlServices.h"

namespace clearlot::desktop {
namespace {

std::vector<unsigned char> ReadClip(const std::string& name) {
    std::ifstream in(std::filesystem::path(CLEARLOT_SOUND_DIR) / (name + ".wav"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Mono 16-bit samples after the 44-byte header the generator writes.
std::vector<int> Samples(const std::vector<unsigned char>& wav) {
    std::vector<int> s;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        s.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(wav[i] | (wav[i + 1] << 8))));
    return s;
}

struct Clip {
    const char* name;
    double seconds;
};
// Every clip named by the level prefab's SoundController, the vehicles' engine and the music.
const Clip kClips[] = {{"tap", 0.12}, {"button", 0.1},  {"hit", 0.3},    {"sort", 0.22},  {"full", 0.7}, {"win", 1.8},
                       {"fail", 1.3}, {"nocoin", 0.32}, {"moving", 0.9}, {"engine", 1.0}, {"bgm", 20.0}};

TEST(ClipsTest, EveryClipIsAudibleUnclippedAndOfItsLength) {
    for (const Clip& c : kClips) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> wav = ReadClip(c.name);
        ASSERT_GT(wav.size(), 44u) << "missing " << CLEARLOT_SOUND_DIR << "/" << c.name << ".wav";
        EXPECT_NEAR(WavSeconds(wav), c.seconds, 0.001);
        std::vector<int> s = Samples(wav);
        double sum = 0;
        int peak = 0;
        for (int v : s) {
            sum += static_cast<double>(v) * v;
            peak = std::max(peak, std::abs(v));
        }
        double rms = std::sqrt(sum / static_cast<double>(s.size())) / 32768.0;
        EXPECT_GT(rms, 0.02) << "too quiet to hear";
        EXPECT_LT(peak, 32767) << "clipped";
        // No click at the end: the last samples fade to (near) silence, except for loops.
        if (std::string(c.name) != "engine" && std::string(c.name) != "bgm") {
            EXPECT_LT(std::abs(s.back()), 400);
        }
    }
}

TEST(ClipsTest, LoopsJoinWithoutAStep) {
    for (const char* name : {"engine", "bgm"}) {
        SCOPED_TRACE(name);
        std::vector<int> s = Samples(ReadClip(name));
        ASSERT_GT(s.size(), 100u);
        // The step from the last sample to the first is no bigger than the clip's usual steps.
        int typical = 0;
        for (std::size_t i = 1; i < s.size(); ++i) typical = std::max(typical, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), typical);
    }
}

TEST(ClipsTest, WavReaderRefusesWhatIsNoWav) {
    EXPECT_LT(WavSeconds({}), 0);
    std::vector<unsigned char> text = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'T', 'E', 'X', 'T'};
    EXPECT_LT(WavSeconds(text), 0);
    std::vector<unsigned char> truncated = ReadClip("tap");
    ASSERT_GT(truncated.size(), 1000u);
    truncated.resize(44 + 4410 * 2);  // a tenth of a second of samples left
    EXPECT_NEAR(WavSeconds(truncated), 0.1, 1e-6);
}

// A machine without a sound card plays muted, yet the game's guards still see real lengths.
TEST(ClipsTest, AudioServiceKnowsClipLengthsWithOrWithoutADevice) {
    for (const char* driver : {"dummy", "no-such-driver"}) {
        SCOPED_TRACE(driver);
        SDL_setenv("SDL_AUDIODRIVER", driver, 1);
        {
            SdlAudio audio;
            audio.Open(CLEARLOT_SOUND_DIR);
            EXPECT_EQ(audio.deviceOpen(), std::string(driver) == "dummy");
            EXPECT_NEAR(audio.ClipLength("full"), 0.7, 0.001);
            EXPECT_NEAR(audio.ClipLength("bgm"), 20.0, 0.001);
            EXPECT_EQ(audio.ClipLength("no-such-clip"), 0.0f);
            // One-shots overlap: two at once both play.
            audio.PlayOneShot("win", 1);
            audio.PlayOneShot("win", 0.5f);
            int loop = audio.StartVoice("engine", 0.3f, true);
            EXPECT_NE(loop, 0);
            if (audio.deviceOpen()) {
                EXPECT_EQ(audio.voicesPlaying(), 3);
                audio.StopVoice(loop);
                EXPECT_EQ(audio.voicesPlaying(), 2) << "stopping the loop leaves the one-shots playing";
            } else {
                audio.StopVoice(loop);  // harmless while muted
            }
            EXPECT_EQ(audio.playsRequested(), 3);
        }
        ::unsetenv("SDL_AUDIODRIVER");
    }
}

// The mixed stream reaches the device: the disk driver writes what it is
// given, and a clip played into it is heard, then silence once it ends.
TEST(ClipsTest, APlayedClipReachesTheDevice) {
    // One file a process: the release and sanitizer suites run side by side.
    std::string file = ::testing::TempDir() + "clearlot-disk-audio-" + std::to_string(::getpid()) + ".raw";
    std::remove(file.c_str());
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        SdlAudio audio;
        audio.Open(CLEARLOT_SOUND_DIR);
        ASSERT_TRUE(audio.deviceOpen());
        audio.PlayOneShot("tap", 1);
        EXPECT_EQ(audio.voicesPlaying(), 1);
        // The disk driver plays in real time; the clip lasts 0.12 s.
        for (int waited = 0; audio.voicesPlaying() > 0 && waited < 3000; waited += 10) SDL_Delay(10);
        EXPECT_EQ(audio.voicesPlaying(), 0) << "the one-shot ended and freed its channel";
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(file, std::ios::binary);
    std::vector<char> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(raw.size(), 4000u);
    int loud = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
        loud += std::abs(static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                   (static_cast<std::uint8_t>(raw[i + 1]) << 8))) > 1000;
    EXPECT_GT(loud, 100) << "the tap was not heard";
    std::remove(file.c_str());
}

// What the headless front end installs: no sound, the same lengths.
TEST(ClipsTest, MutedAudioReportsTheLengthsTheDeviceWould) {
    std::vector<std::string> skipped;
    MutedAudio muted(ReadClipLengths(CLEARLOT_SOUND_DIR, &skipped));
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(muted.clipCount(), std::size(kClips));
    for (const Clip& c : kClips) EXPECT_NEAR(muted.ClipLength(c.name), c.seconds, 0.001) << c.name;
    EXPECT_EQ(muted.ClipLength("missing"), 0.0f);
    EXPECT_NE(muted.StartVoice("engine", 1, true), muted.StartVoice("engine", 1, true));
}

TEST(HapticsTest, WithoutADeviceEveryPulseIsStillCounted) {
    SdlHaptics haptics;
    haptics.Initialize();
    haptics.Initialize();
    haptics.Vibrate(40);
    haptics.Vibrate(30);
    EXPECT_EQ(haptics.initializations(), 2);
    EXPECT_EQ(haptics.pulses(), 2);
    EXPECT_EQ(haptics.lastPulseMs(), 30);
}

}  // namespace
}  // namespace clearlot::desktop
