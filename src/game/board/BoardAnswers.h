#pragma once
namespace clearlot {
// The rewards the board pays (a slot opened, a revive, a revive with a slot)
// entered into the reward table.
void InstallBoardAnswers();
}  // namespace clearlot
