#include "game/screens/ScreenLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/Camera.h"
#include "engine/SceneObject.h"
#include "game/passengers/PlayerManager.h"
#include "game/board/Garage.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "game/board/Vehicle.h"
#include "game/powerups/HelicopterController.h"

namespace clearlot {

namespace {

PixelRect Shrunk(PixelRect r, float by) {
    float dx = std::min(by, r.w * 0.25f), dy = std::min(by, r.h * 0.25f);
    return {r.x + dx, r.y + dy, r.w - 2 * dx, r.h - 2 * dy};
}

// Each point alone, with the very operations of ScreenProjector, so the
// pictures are bit for bit the same however many points run at once.
void ProjectAll(const ScreenProjector& project, std::size_t n, const float* __restrict px, const float* __restrict py,
                const float* __restrict pz, float* __restrict sx, float* __restrict sy, float* __restrict sz) {
    const ScreenProjector p = project;
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 s = p(Vec3{px[i], py[i], pz[i]});
        sx[i] = s.x;
        sy[i] = s.y;
        sz[i] = s.z;
    }
}

}  // namespace

std::vector<Vec3> HelicopterBox(Vec3 at) {
    std::vector<Vec3> corners;
    for (float dx : {-1.8f, 1.8f})
        for (float dy : {-0.6f, 0.7f})
            for (float dz : {-1.8f, 1.8f}) corners.push_back(at + Vec3{dx, dy, dz});
    return corners;
}

// --- bands -------------------------------------------------------------------------

float BoardLayout::Scale() const {
    const Canvas* c = object().GetComponentInParent<Canvas>();
    return c ? c->ScaleFactor() : 1.0f;
}

PixelRect BoardLayout::Safe() const {
    if (const Canvas* c = object().GetComponentInParent<Canvas>()) return c->SafeRect();
    const Engine& e = engine();
    return {0, 0, static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())};
}

PixelRect BoardLayout::TopBandRect() const {
    PixelRect s = Safe();
    return {s.x, s.y, s.w, std::min(s.h, topBand * Scale())};
}

PixelRect BoardLayout::BottomBandRect() const {
    PixelRect s = Safe();
    float h = std::min(s.h, bottomBand * Scale());
    return {s.x, s.y + s.h - h, s.w, h};
}

PixelRect BoardLayout::BoardRect() const {
    PixelRect s = Safe(), top = TopBandRect(), bottom = BottomBandRect();
    float y0 = top.y + top.h, y1 = bottom.y;
    if (y1 <= y0) return s;  // a screen too small for bands keeps the whole safe area
    return {s.x, y0, s.w, y1 - y0};
}

BoardLayout* BoardLayout::Find(Engine& engine) { return engine.FindObjectOfType<BoardLayout>(); }

// --- camera ------------------------------------------------------------------------

std::vector<Vec3> CameraFit::ContentPoints() const {
    std::vector<Vec3> out;
    auto add = [&](Vec3 p) {
        out.push_back(p);
        out.push_back(p + Vec3{0, contentHeight, 0});
    };
    for (const Vec3& p : points) add(p);
    for (const Vec3& p : startVehicles_) add(p);
    // A slot's painted bay lies on the ground, a little behind the slot's point.
    auto addBay = [&](const ParkingSlots* slot) {
        if (!slot) return;
        for (float dx : {-1.0f, 1.0f})
            for (float dz : {-2.0f, 1.0f}) add(slot->object().TransformPoint({dx, -1, dz}));
    };
    if (ParkingManager* parking = ParkingManager::Instance()) {
        for (const auto& slot : parking->slots) addBay(slot.get());
        for (const auto& slot : parking->lockedSlots) addBay(slot.get());
    }
    if (HelicopterController* heli = HelicopterController::Instance()) {
        addBay(heli->vipSlot.get());
        // Where it hovers, waiting for a vehicle: the player has to see it
        // there, so its body and rotor are kept on the board too.
        for (const Vec3& corner : HelicopterBox(heli->idlePoint)) out.push_back(corner);
    }
    if (PlayerManager* queue = PlayerManager::instance.get()) {
        int n = std::min<int>(kQueuePointsInView, static_cast<int>(queue->allPoints.size()));
        for (int i = 0; i < n; ++i)
            for (float d : {-0.5f, 0.5f}) add(queue->allPoints[static_cast<std::size_t>(i)] + Vec3{d, 0, d});
    }
    return out;
}

void CameraFit::OnFrame() {
    const Engine& e = engine();
    std::size_t count = points.size();
    if (PlayerManager* queue = PlayerManager::instance.get()) count += queue->allPoints.size() * 31;
    if (e.screenWidth() != fittedW_ || e.screenHeight() != fittedH_ || !(e.safeInsets() == fittedInsets_) ||
        !(e.bannerInsets() == fittedBanners_) || count != fittedCount_)
        Fit();
}

void CameraFit::Fit() {
    Engine& e = engine();
    fittedW_ = e.screenWidth(), fittedH_ = e.screenHeight(), fittedInsets_ = e.safeInsets();
    fittedBanners_ = e.bannerInsets();
    fittedCount_ = points.size();
    if (PlayerManager* queue = PlayerManager::instance.get()) fittedCount_ += queue->allPoints.size() * 31;

    // A camera given nothing to keep in view stays where its scene put it.
    if (points.empty()) return;
    if (!vehiclesTaken_) {
        // Where the vehicles stand at the start: the lot as the level begins,
        // kept for later fits so the view does not follow the emptying lot.
        vehiclesTaken_ = true;
        for (Vehicle* v : e.FindObjectsOfType<Vehicle>())
            for (float x : {-0.8f, 0.8f})
                for (float z : {-1.6f, 1.6f}) startVehicles_.push_back(v->object().TransformPoint({x, -1, z}));
        // Garages stand in the lot, and their vehicles come out of them.
        for (Garage* g : e.FindObjectsOfType<Garage>())
            for (float x : {-1.15f, 1.15f})
                for (float z : {-1.15f, 1.15f}) startVehicles_.push_back(g->object().TransformPoint({x, -1, z}));
    }
    Camera* cam = object().GetComponent<Camera>();
    std::vector<Vec3> pts = ContentPoints();
    if (!cam || pts.empty() || fittedW_ <= 0 || fittedH_ <= 0) return;
    PixelRect board{0, 0, static_cast<float>(fittedW_), static_cast<float>(fittedH_)};
    if (BoardLayout* layout = BoardLayout::Find(e)) board = layout->BoardRect();
    board = Shrunk(board, margin);
    if (board.w <= 1 || board.h <= 1) return;

    Vec3 centre{0, 0, 0};
    for (const Vec3& p : pts) centre = centre + p;
    centre = centre * (1.0f / static_cast<float>(pts.size()));
    if (!haveDesigned_) designed_ = object().rotation(), haveDesigned_ = true;

    // The designed view looks up the lot towards the road, slots and queue.
    // On a wide screen that depth runs across instead: the same view turned a
    // quarter about the vertical puts the queue beside the lot. Whichever
    // shows the content larger wins.
    float best = -1;
    Vec3 bestPos{0, 0, 0};
    Quat bestRot = designed_;
    int turns = board.w > board.h ? 2 : 1;
    for (int turn = 0; turn < turns; ++turn) {
        Quat rot = turn == 0 ? designed_ : Quat::Euler(0, -90, 0) * designed_;
        object().SetRotation(rot);
        if (!FitAlong(*cam, pts, centre, board)) continue;
        // Screen points per world unit at the content's middle.
        Vec3 a = cam->WorldToScreenPoint(centre), b = cam->WorldToScreenPoint(centre + object().right());
        float scale = std::hypot(b.x - a.x, b.y - a.y);
        if (scale > best) best = scale, bestPos = object().position(), bestRot = rot;
    }
    object().SetRotation(bestRot);
    if (best > 0) object().SetPosition(bestPos);
    if (HelicopterController* heli = HelicopterController::Instance()) heli->waitingOffset = WaitingOffset(*cam, *heli);
}

Vec3 CameraFit::WaitingOffset(const Camera& cam, const HelicopterController& heli) const {
    PixelRect board{0, 0, static_cast<float>(fittedW_), static_cast<float>(fittedH_)};
    if (BoardLayout* layout = BoardLayout::Find(const_cast<Engine&>(engine()))) board = layout->BoardRect();
    // Whether the helicopter at this offset stands clear of both bands, and
    // wholly on the board, or with its middle there, or anywhere across (it
    // may stand past the screen's side edge, as it flies in from there).
    enum class Across { Whole, Middle, Any };
    // What it must not hide while it waits: the VIP slot it drops vehicles
    // into and the head of the queue.
    struct Box {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        void Add(Vec3 p) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    std::vector<Box> keepClear;
    if (const ParkingSlots* vip = heli.vipSlot.get()) {
        Box b;
        for (float dx : {-1.0f, 1.0f})
            for (float dz : {-2.0f, 1.0f}) b.Add(cam.WorldToScreenPoint(vip->object().TransformPoint({dx, -1, dz})));
        keepClear.push_back(b);
    }
    if (PlayerManager* queue = PlayerManager::instance.get(); queue && !queue->allPoints.empty()) {
        Box b;
        for (float d : {-0.5f, 0.5f})
            for (float up : {0.0f, contentHeight})
                b.Add(cam.WorldToScreenPoint(queue->allPoints.front() + Vec3{d, up, d}));
        keepClear.push_back(b);
    }
    auto fits = [&](Vec3 offset, Across across) {
        Box box;
        bool whole = across == Across::Whole;
        Vec3 middle = cam.WorldToScreenPoint(heli.idlePoint + offset);
        if (middle.z <= cam.nearClip) return false;
        if (across != Across::Any && (middle.x < board.x || middle.x > board.x + board.w)) return false;
        for (const Vec3& corner : HelicopterBox(heli.idlePoint + offset)) {
            Vec3 p = cam.WorldToScreenPoint(corner);
            if (p.z <= cam.nearClip || p.y < board.y || p.y > board.y + board.h) return false;
            if (whole && (p.x < board.x || p.x > board.x + board.w)) return false;
            box.Add(p);
        }
        for (const Box& b : keepClear)
            if (box.Overlaps(b)) return false;
        return true;
    };
    const Vec3 aside = HelicopterController::kAsideOffset;
    if (fits(aside, Across::Any)) return aside;
    // A camera turned for a wide screen shows the designed side under the
    // bottom band: then it waits towards the screen's right as upright,
    // nearer where the screen ends sooner, or else on another side.
    const float side = std::fabs(aside.x);
    const Vec3 axes[] = {{side, 0, 0}, {0, 0, side}, {0, 0, -side}, {-side, 0, 0}};
    const Vec3 right = object().right();
    Vec3 towardsRight = axes[0];
    float most = -1e30f;
    for (const Vec3& a : axes)
        if (float d = a.x * right.x + a.z * right.z; d > most + 1e-3f) most = d, towardsRight = a;
    const float parts[] = {1.0f, 0.75f, 0.5f, 0.35f};
    for (float part : parts)
        if (fits(towardsRight * part, Across::Middle)) return towardsRight * part;
    for (float part : parts)
        for (const Vec3& a : axes)
            if (fits(a * part, Across::Whole)) return a * part;
    // Nowhere beside it: it waits where it will hover, which the fit keeps on the board.
    return {0, 0, 0};
}

bool CameraFit::FitAlong(Camera& cameraRef, const std::vector<Vec3>& pts, Vec3 centre, PixelRect board) {
    Camera* cam = &cameraRef;
    const Vec3 fwd = object().forward(), right = object().right(), up = object().up();
    const float tanHalf = std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.0f);
    const Vec2 target = board.center();

    struct Box {
        float x0, y0, x1, y1, depth;
        bool ok;
    };
    // The points by coordinate, and their pictures likewise: projected in one
    // plain loop over arrays, which the compiler runs several points at a
    // time, and then taken in order, so every value and sum is what one point
    // at a time gives. The fit projects each point a few thousand times.
    const std::size_t n = pts.size();
    std::vector<float> at(6 * n);
    float *px = at.data(), *py = px + n, *pz = py + n, *sx = pz + n, *sy = sx + n, *sz = sy + n;
    for (std::size_t i = 0; i < n; ++i) px[i] = pts[i].x, py[i] = pts[i].y, pz[i] = pts[i].z;
    auto measure = [&]() {
        Box b{1e30f, 1e30f, -1e30f, -1e30f, 0, true};
        const ScreenProjector project = cam->Projector();
        ProjectAll(project, n, px, py, pz, sx, sy, sz);
        for (std::size_t i = 0; i < n; ++i) {
            Vec3 s{sx[i], sy[i], sz[i]};
            if (s.z <= cam->nearClip) return Box{0, 0, 0, 0, 0, false};
            b.x0 = std::min(b.x0, s.x), b.x1 = std::max(b.x1, s.x);
            b.y0 = std::min(b.y0, s.y), b.y1 = std::max(b.y1, s.y);
            b.depth += s.z;
        }
        b.depth /= static_cast<float>(pts.size());
        return b;
    };
    // At a distance d back from the content, slide the camera sideways until
    // the content's picture is centred on the board; then say whether it fits.
    Vec3 shift{0, 0, 0};
    auto tryDistance = [&](float d, Vec3& offset) {
        for (int i = 0; i < 12; ++i) {
            object().SetPosition(centre - fwd * d + offset);
            Box b = measure();
            if (!b.ok) return false;
            float perPixel = 2 * b.depth * tanHalf / static_cast<float>(fittedH_);
            float ex = (b.x0 + b.x1) * 0.5f - target.x, ey = (b.y0 + b.y1) * 0.5f - target.y;
            offset = offset + right * (ex * perPixel) - up * (ey * perPixel);
            if (std::fabs(ex) < 0.25f && std::fabs(ey) < 0.25f) break;
        }
        object().SetPosition(centre - fwd * d + offset);
        Box b = measure();
        return b.ok && b.x1 - b.x0 <= board.w && b.y1 - b.y0 <= board.h;
    };
    float nearD = 1, farD = 600;
    Vec3 farShift{0, 0, 0};
    if (!tryDistance(farD, farShift)) return false;
    for (int i = 0; i < 40; ++i) {
        float mid = (nearD + farD) * 0.5f;
        Vec3 s = farShift;
        if (tryDistance(mid, s)) farD = mid, farShift = s;
        else nearD = mid;
    }
    shift = farShift;
    tryDistance(farD, shift);
    return true;
}

}  // namespace clearlot
