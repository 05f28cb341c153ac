#pragma once
namespace clearlot {
// What the in-level screens answer for the subsystems below them: the
// board's outcome panels and hints, progression's shop panel, the ad
// orchestrator's hint popup.
void InstallScreensAnswers();
}  // namespace clearlot
