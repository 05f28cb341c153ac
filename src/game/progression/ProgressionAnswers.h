#pragma once
namespace clearlot {
// What progression answers for the board (a won level moves the player on)
// and the rewards it pays (the tripled gift, the coin video).
void InstallProgressionAnswers();
}  // namespace clearlot
