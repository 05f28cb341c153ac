#pragma once
namespace clearlot {
// The ad orchestrator answering the requests of the subsystems below it.
void InstallAdsAnswers();
}  // namespace clearlot
