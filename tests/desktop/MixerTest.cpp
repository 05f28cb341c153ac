// The window's mixer: what the sound device hears when clips overlap, end,
// loop and come in at a volume.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "frontends/desktop/Mixer.h"

namespace clearlot::desktop {
namespace {

// Checks MixChannels on small hand-written sample lists, so each expected output can be worked out
// by hand and no sound device is needed. Clip wraps the samples in shared ownership, a test puts
// them on a channel, and Mix returns one buffer of output. Playback state lives in the channels,
// so successive Mix calls on the same vector continue where the last one stopped.
std::shared_ptr<const ClipSamples> Clip(std::vector<std::int16_t> samples) {
    return std::make_shared<const ClipSamples>(std::move(samples));
}

// Channels come in by reference because mixing advances their positions and drops finished clips,
// which later calls and checks depend on.
std::vector<std::int16_t> Mix(std::vector<MixerChannel>& channels, std::size_t samples) {
    std::vector<std::int16_t> out(samples, 777);  // what was in the buffer before is not kept
    MixChannels(channels, out);
    return out;
}

TEST(MixerTest, OverlappingClipsAddAndSaturateAtTheSampleRange) {
    struct Case {
        std::int16_t a, b;
        std::int16_t sum;
    };
    // 30000 + 10000 is 40000, held at 32767 rather than wrapping negative; -32768 + 32767 fits and
    // stays -1.
    for (const Case& c :
         {Case{1000, 2000, 3000}, Case{30000, 10000, 32767}, Case{-30000, -10000, -32768}, Case{-32768, 32767, -1}}) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        // Channel 1 stays without a clip, so a gap between playing channels must be skipped.
        std::vector<MixerChannel> channels(3);
        channels[0].clip = Clip({c.a, c.a});
        channels[2].clip = Clip({c.b, c.b});
        EXPECT_EQ(Mix(channels, 2), (std::vector<std::int16_t>{c.sum, c.sum}));
    }
}

TEST(MixerTest, AVolumeScalesItsChannelAlone) {
    std::vector<MixerChannel> channels(2);
    channels[0] = {Clip({1000, -1000, 64}), 0, MixerChannel::kFullVolume / 2, false};
    channels[1] = {Clip({10, 10, 10}), 0, MixerChannel::kFullVolume, false};
    // Half volume applies before the sum: 1000 / 2 + 10 = 510, -1000 / 2 + 10 = -490, 64 / 2 + 10
    // = 42.
    EXPECT_EQ(Mix(channels, 3), (std::vector<std::int16_t>{510, -490, 42}));
    channels.assign(1, {Clip({1000, 1000}), 0, 0, false});
    EXPECT_EQ(Mix(channels, 2), (std::vector<std::int16_t>{0, 0}));
}

TEST(MixerTest, AOneShotEndsInSilenceAndFreesItsChannel) {
    std::vector<MixerChannel> channels(1);
    channels[0].clip = Clip({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Mix(channels, 4), (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_TRUE(channels[0].clip) << "two samples are still to come";
    // The call that runs out of samples pads with zeros and releases the clip itself.
    EXPECT_EQ(Mix(channels, 4), (std::vector<std::int16_t>{5, 6, 0, 0}));
    EXPECT_FALSE(channels[0].clip);
    EXPECT_EQ(Mix(channels, 2), (std::vector<std::int16_t>{0, 0}));
}

TEST(MixerTest, ALoopWrapsWithoutAGapAcrossBuffersAndWithinOne) {
    std::vector<MixerChannel> channels(1);
    channels[0] = {Clip({1, 2, 3}), 0, MixerChannel::kFullVolume, true};
    EXPECT_EQ(Mix(channels, 8), (std::vector<std::int16_t>{1, 2, 3, 1, 2, 3, 1, 2}));
    // Eight samples are two rounds of three plus two, so this buffer resumes at the third sample.
    EXPECT_EQ(Mix(channels, 2), (std::vector<std::int16_t>{3, 1}));
    EXPECT_TRUE(channels[0].clip);
    // An empty clip, looping or not, frees its channel instead of spinning.
    channels[0] = {Clip({}), 0, MixerChannel::kFullVolume, true};
    EXPECT_EQ(Mix(channels, 2), (std::vector<std::int16_t>{0, 0}));
    EXPECT_FALSE(channels[0].clip);
}

// Longer than the mixer's working block, so the sum is carried across blocks.
TEST(MixerTest, ABufferLongerThanOneBlockIsMixedWhole) {
    std::vector<std::int16_t> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i % 3000);
    std::vector<MixerChannel> channels(2);
    channels[0].clip = Clip(ramp);
    channels[1] = {Clip({1}), 0, MixerChannel::kFullVolume, true};
    std::vector<std::int16_t> out = Mix(channels, 6000);
    // Neighbouring ramp values differ, so a sample lost or repeated at a block edge shows. From
    // 5000 on only the loop's 1 remains.
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < ramp.size() ? ramp[i] + 1 : 1) << "sample " << i;
}

}  // namespace
}  // namespace clearlot::desktop
