#pragma once
// The level screen's three parts: a top band (level, coins, passengers left,
// pause), the board in the middle, and a bottom band for the power-up buttons.
// BoardLayout, on the canvas, knows the bands; CameraFit, on the camera, moves
// the camera so that what must be seen (the lot, the slots, the VIP slot and
// the head of the queue) fills the board at whatever size and shape the
// screen has.
#include <vector>

#include "core/Handle.h"
#include "core/Quat.h"
#include "core/Vec3.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/UI.h"

namespace clearlot {

class Camera;
class HelicopterController;

class BoardLayout final : public Component {
    CLEARLOT_COMPONENT(BoardLayout)
public:
    // Heights of the bands in the canvas's reference units.
    float topBand = 170;
    float bottomBand = 280;

    void Describe(FieldVisitor& f) override {
        f("topBand", topBand);
        f("bottomBand", bottomBand);
    }

    // Screen points: the safe area less the bands.
    PixelRect BoardRect() const;
    PixelRect TopBandRect() const;
    PixelRect BottomBandRect() const;
    // The active BoardLayout of the scene, or null.
    static BoardLayout* Find(Engine& engine);

private:
    float Scale() const;
    PixelRect Safe() const;
};

// The corners of a box around the helicopter, skids to rotor, when it stands at `at`.
std::vector<Vec3> HelicopterBox(Vec3 at);

// How many queue points, counted from the head, the board keeps in view.
inline constexpr int kQueuePointsInView = 8;

class CameraFit final : public Component {
    CLEARLOT_COMPONENT(CameraFit)
public:
    // Ground points the level wants seen (lot corners, slot ends); the
    // vehicles, the slots, the VIP slot and the head of the queue are added
    // from the game itself. With none, the camera keeps its designed place.
    std::vector<Vec3> points;
    // Room kept free inside the board's edges, in points.
    float margin = 6;
    // How high above its ground point content reaches (vehicle roofs, passengers' symbols).
    float contentHeight = 2.6f;

    void Describe(FieldVisitor& f) override {
        f("points", points);
        f("margin", margin);
        f("contentHeight", contentHeight);
    }
    void OnFirstFrame() override { Fit(); }
    void OnFrame() override;

    // Places the camera now, for the current screen.
    void Fit();
    // Every point the fit keeps inside the board.
    std::vector<Vec3> ContentPoints() const;

private:
    // Where the helicopter waits, beside its hovering spot, before it flies in.
    Vec3 WaitingOffset(const Camera& cam, const HelicopterController& heli) const;
    // Places the camera at its current rotation; false when nothing fits.
    bool FitAlong(Camera& cam, const std::vector<Vec3>& pts, Vec3 centre, PixelRect board);

    std::vector<Vec3> startVehicles_;
    bool vehiclesTaken_ = false;
    Quat designed_{};
    bool haveDesigned_ = false;
    int fittedW_ = -1, fittedH_ = -1;
    SafeInsets fittedInsets_{};
    SafeInsets fittedBanners_{};
    std::size_t fittedCount_ = 0;
};

}  // namespace clearlot
