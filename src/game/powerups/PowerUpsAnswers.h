#pragma once
namespace clearlot {
// What the power-ups answer for the board (their panel holds the input, the
// helicopter lifts a tapped vehicle, a revive sorts the queue) and the
// rewards they pay.
void InstallPowerUpsAnswers();
}  // namespace clearlot
