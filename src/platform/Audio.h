#pragma once
#include <string>

namespace clearlot {

// A sound device. Clips are named; the front end decides where their samples come from.
class IAudio {
public:
    virtual ~IAudio() = default;
    // Plays a clip once; one-shots overlap.
    virtual void PlayOneShot(const std::string& clip, float volume) = 0;
    // A looping or single voice that can be stopped; returns an id for StopVoice.
    virtual int StartVoice(const std::string& clip, float volume, bool loop) = 0;
    virtual void StopVoice(int voice) = 0;
    // Length in seconds; 0 for an unknown clip.
    virtual float ClipLength(const std::string& clip) const = 0;
};

}  // namespace clearlot
