#pragma once
// Haptic pulses and button sounds in one place, so every pulse and sound also
// lands in the event log that tests and tools read.
namespace clearlot {

class Engine;
class SceneObject;

namespace feedback {

// The standard pulse of taps and buttons.
inline constexpr int kPulseMs = 40;
// The gift-box claims are a lighter touch.
inline constexpr int kGiftPulseMs = 30;

void Haptic(Engine& engine, int milliseconds = kPulseMs);
// The `buttonSound` clip of the scene's SoundController, if there is one.
void ButtonSound(float volume = 1.0f);
// A tap that cannot act (the lot is full, the slot is locked, the tutorial
// wants another vehicle): a short sound, a pulse, and `tapped` shakes a little.
void Denied(Engine& engine, SceneObject& tapped);

}  // namespace feedback
}  // namespace clearlot
