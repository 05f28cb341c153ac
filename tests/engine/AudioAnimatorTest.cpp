// Sound players against a recording audio device, and animation parameters.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/Services.h"

using namespace clearlot;

namespace {

// Writes down every call the engine makes to the sound device.
struct RecordingAudio final : IAudio {
    // One text line per device call, in call order. The tests compare the whole vector, so a call
    // too many fails them just as a missing one does.
    std::vector<std::string> calls;
    std::map<std::string, float> lengths;
    // Rises by one for each start, so the log tells a restarted voice from the one it replaced.
    int nextVoice = 100;

    void PlayOneShot(const std::string& clip, float volume) override {
        calls.push_back("oneshot " + clip + " " + Volume(volume));
    }
    int StartVoice(const std::string& clip, float volume, bool loop) override {
        int id = nextVoice++;
        calls.push_back("start " + std::to_string(id) + " " + clip + " " + Volume(volume) + (loop ? " loop" : ""));
        return id;
    }
    void StopVoice(int voice) override { calls.push_back("stop " + std::to_string(voice)); }
    // Looks up with find, because operator[] would add the missing clip and is not allowed in a
    // const method. A clip without an entry has length 0.
    float ClipLength(const std::string& clip) const override {
        auto it = lengths.find(clip);
        return it == lengths.end() ? 0 : it->second;
    }
    // Rounds to a whole percent so the expected strings hold no float noise: 0.8 becomes 80.5 and
    // is cut to "80%". Adding 0.5 before the cut rounds correctly only for volumes of zero and
    // above.
    static std::string Volume(float v) { return std::to_string(static_cast<int>(v * 100 + 0.5f)) + "%"; }
};

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.services().audio = &audio;
        audio.lengths["ding"] = 0.5f;
        audio.lengths["music"] = 30;
    }
    void TearDown() override { engine.services().Reset(); }

    // Built hidden so the fields are in place before its first enable.
    AudioSource& Source(const char* clip, bool playOnEnable, bool loop = false, float volume = 1) {
        auto& o = engine.CreateObject("Speaker");
        o.SetActive(false);
        auto& s = o.AddComponent<AudioSource>();
        s.clip = clip;
        s.playOnEnable = playOnEnable;
        s.loop = loop;
        s.volume = volume;
        return s;
    }
    // Runs 120 steps for each second. The 0.5 rounds to the nearest step, so 0.4 s gives 48 steps
    // even if the product lands just under 48.
    void StepSeconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 120 + 0.5); ++i) engine.Step();
    }

    RecordingAudio audio;  // outlives the engine, which stops voices as it goes
    Engine engine;
};

TEST_F(AudioSourceTest, PlaysOnEnableAndStopsWhenHiddenOrSwitchedOff) {
    AudioSource& s = Source("music", true, true, 0.8f);
    EXPECT_TRUE(audio.calls.empty());  // hidden: never enabled yet
    s.object().SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    s.object().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.object().SetActive(true);
    s.SetEnabled(false);
    s.SetEnabled(true);
    // Each showing or switching on starts a new voice from the clip instead of resuming the old
    // one, hence the ids 100, 101 and 102.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"start 100 music 80% loop", "stop 100", "start 101 music 80% loop",
                                                     "stop 101", "start 102 music 80% loop"}));
}

TEST_F(AudioSourceTest, WithoutPlayOnEnableItWaitsForPlayAndPlayRestarts) {
    AudioSource& s = Source("music", false, true);
    s.object().SetActive(true);
    EXPECT_TRUE(audio.calls.empty());
    EXPECT_FALSE(s.isPlaying());
    s.Play();
    // The second Play stops voice 100 before it starts 101, so one source never holds two voices.
    // The second Stop finds no voice and makes no device call.
    s.Play();
    s.Stop();
    s.Stop();
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"start 100 music 100% loop", "stop 100",
                                                     "start 101 music 100% loop", "stop 101"}));
}

TEST_F(AudioSourceTest, ASingleVoicePlaysForItsClipLength) {
    AudioSource& s = Source("ding", false);
    s.object().SetActive(true);
    s.Play();
    StepSeconds(0.4);
    EXPECT_TRUE(s.isPlaying());
    // 48 steps reached 0.4 s, short of the 0.5 s clip; these 24 bring it to 0.6 s, past the end.
    StepSeconds(0.2);
    EXPECT_FALSE(s.isPlaying());
    // Finished by itself: nothing left to stop.
    s.Stop();
    s.object().SetActive(false);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"start 100 ding 100%"}));
    // Without an argument the length is that of the source's own clip, "ding".
    EXPECT_FLOAT_EQ(s.ClipLength(), 0.5f);
    EXPECT_FLOAT_EQ(s.ClipLength("music"), 30);
    EXPECT_FLOAT_EQ(s.ClipLength("unknown"), 0);
}

TEST_F(AudioSourceTest, OneShotsScaleBySourceVolumeAndNeedAnActiveSource) {
    AudioSource& s = Source("music", false, false, 0.5f);
    s.PlayOneShot("pop", 1);  // hidden
    // A Play on a hidden source is dropped, not kept for later: showing the object below starts no
    // voice.
    s.Play();
    s.object().SetActive(true);
    s.PlayOneShot("pop", 1);
    // The two volumes multiply: 0.5 of the source times 0.5 of the call is logged as 25%.
    s.PlayOneShot("coin", 0.5f);
    // An empty clip name makes no device call.
    s.PlayOneShot("", 1);
    s.SetEnabled(false);
    s.PlayOneShot("pop", 1);
    s.Play();
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"oneshot pop 50%", "oneshot coin 25%"}));
}

TEST_F(AudioSourceTest, ASourceGoingAwayStopsItsVoice) {
    AudioSource& s = Source("music", true, true);
    s.object().SetActive(true);
    engine.Destroy(s.object());
    engine.Step();
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"start 100 music 100% loop", "stop 100"}));
}

TEST(AnimatorTest, BoolsAndNumbersReadBackWhatWasSet) {
    Engine e;
    auto& a = e.CreateObject("Door").AddComponent<Animator>();
    EXPECT_FALSE(a.GetBool("Open"));
    a.SetBool("Open", true);
    a.SetBool("Locked", false);
    a.SetInteger("Stage", 3);
    a.SetFloat("Speed", 1.5f);
    EXPECT_TRUE(a.GetBool("Open"));
    EXPECT_FALSE(a.GetBool("Locked"));
    EXPECT_EQ(a.GetInteger("Stage"), 3);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 1.5f);
    // A number that was never set reads as 0, as an unset bool reads as false.
    EXPECT_EQ(a.GetInteger("Missing"), 0);
    a.SetBool("Open", false);
    EXPECT_FALSE(a.GetBool("Open"));
    // History keeps each set in call order, including the later change of "Open". Reads leave no
    // line.
    EXPECT_EQ(a.history, (std::vector<std::string>{"bool Open true", "bool Locked false", "int Stage 3",
                                                   "float Speed 1.5", "bool Open false"}));
}

TEST(AnimatorTest, ATriggerIsConsumedOnceAndResetClearsIt) {
    Engine e;
    auto& a = e.CreateObject("Heli").AddComponent<Animator>();
    EXPECT_FALSE(a.ConsumeTrigger("Fly"));
    a.SetTrigger("Fly");
    a.SetTrigger("Fly");  // setting twice before a read is still one trigger
    EXPECT_TRUE(a.IsTriggerSet("Fly"));
    EXPECT_TRUE(a.ConsumeTrigger("Fly"));
    EXPECT_FALSE(a.ConsumeTrigger("Fly"));
    a.SetTrigger("Land");
    a.ResetTrigger("Land");
    EXPECT_FALSE(a.ConsumeTrigger("Land"));
    a.Play("Idle");
    EXPECT_EQ(a.currentState(), "Idle");
    // Only a consume that finds its trigger is logged. The three that return false, and the
    // IsTriggerSet query, leave no line.
    EXPECT_EQ(a.history, (std::vector<std::string>{"trigger Fly", "trigger Fly", "consume Fly", "trigger Land",
                                                   "reset Land", "play Idle"}));
}

}  // namespace
