/*
 * Paints a level into an RGB pixel buffer with a small software canvas that takes world
 * coordinates. RenderLevel works back to front, from ground and grid through slots and garages to
 * vehicles and queue squares, so whatever is drawn later covers what lies beneath. Positions come
 * from the scene builder's own helpers, which keeps the picture in step with the built scene. One
 * running index hands out the optional colours, so the order of the drawing loops also decides who
 * gets which colour.
 */
#include "levels/LevelPreview.h"

#include <algorithm>
#include <cmath>

#include "levels/SceneBuilder.h"

namespace clearlot::levels {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr float kScale = 24;  // pixels per world unit
// World window of the picture: 22 by 25.5 units, which at 24 pixels a unit gives 528 by 612
// pixels.
constexpr float kMinX = -11, kMaxX = 11, kMinZ = -12.5f, kMaxZ = 13;

class Canvas {
public:
    // The buffer must have its size before Fill runs, since Put clips against width and height.
    Canvas() {
        img.width = static_cast<int>((kMaxX - kMinX) * kScale);
        img.height = static_cast<int>((kMaxZ - kMinZ) * kScale);
        img.rgb.assign(static_cast<std::size_t>(img.width) * img.height * 3, 0);
        Fill({kMinX, kMaxX, kMinZ, kMaxZ}, {46, 52, 58});
    }
    struct Box {
        float x0, x1, z0, z1;
    };
    // World x to the right, world z up the picture.
    int Px(float x) const { return static_cast<int>(std::floor((x - kMinX) * kScale)); }
    // z is measured down from the top edge, as image rows run downwards while world z runs up.
    // floor, unlike a plain cast, keeps points just outside the window negative, so Put drops them
    // instead of drawing them on the edge.
    int Py(float z) const { return static_cast<int>(std::floor((kMaxZ - z) * kScale)); }
    void Put(int x, int y, Rgb c) {
        // All drawing ends up here, so shapes may reach past the picture without clipping of their
        // own.
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
        std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 3;
        img.rgb[i] = c.r;
        img.rgb[i + 1] = c.g;
        img.rgb[i + 2] = c.b;
    }
    // The right and bottom edges are exclusive, so boxes that share an edge don't overlap by a
    // pixel. z1 is the upper edge and therefore gives the smaller y.
    void Fill(Box b, Rgb c) {
        for (int y = Py(b.z1); y < Py(b.z0); ++y)
            for (int x = Px(b.x0); x < Px(b.x1); ++x) Put(x, y, c);
    }
    void Frame(Box b, Rgb c, int t = 1) {
        // The -1 turns Fill's exclusive ends into the last pixel filled, so a frame lies on the
        // box's own rim and thickens inwards.
        int x0 = Px(b.x0), x1 = Px(b.x1) - 1, y0 = Py(b.z1), y1 = Py(b.z0) - 1;
        for (int k = 0; k < t; ++k) {
            for (int x = x0; x <= x1; ++x) {
                Put(x, y0 + k, c);
                Put(x, y1 - k, c);
            }
            for (int y = y0; y <= y1; ++y) {
                Put(x0 + k, y, c);
                Put(x1 - k, y, c);
            }
        }
    }
    void Line(float xa, float za, float xb, float zb, Rgb c, int t = 2) {
        // Takes about one step per pixel along the longer axis, which leaves no gaps. The + 1
        // keeps n above zero for a line of no length, as n is divided by below.
        int n = static_cast<int>(std::max(std::fabs(xb - xa), std::fabs(zb - za)) * kScale) + 1;
        for (int i = 0; i <= n; ++i) {
            float f = static_cast<float>(i) / static_cast<float>(n);
            int x = Px(xa + (xb - xa) * f), y = Py(za + (zb - za) * f);
            // The thickness grows right and down from the point, not evenly around it.
            for (int dy = 0; dy < t; ++dy)
                for (int dx = 0; dx < t; ++dx) Put(x + dx, y + dy, c);
        }
    }
    // A filled triangle pointing along (dx, dz) from centre (x, z).
    void Arrow(float x, float z, float dx, float dz, float size, Rgb c) {
        float tipX = x + dx * size, tipZ = z + dz * size;
        // The base lies 0.6 of the size behind the centre and reaches 0.7 of it to either side,
        // along the direction turned by a quarter. For size 0.35 the tip is 0.35 ahead and the
        // base corners are 0.21 behind and 0.245 out.
        float bx = x - dx * size * 0.6f, bz = z - dz * size * 0.6f;
        float px = -dz * size * 0.7f, pz = dx * size * 0.7f;
        float ax = bx + px, az = bz + pz, cx = bx - px, cz = bz - pz;
        int y0 = Py(std::max({tipZ, az, cz})), y1 = Py(std::min({tipZ, az, cz}));
        int x0 = Px(std::min({tipX, ax, cx})), x1 = Px(std::max({tipX, ax, cx}));
        // The sign tells on which side of the edge from point 0 to point 1 the sample lies; zero
        // is on it.
        auto edge = [](float x0_, float y0_, float x1_, float y1_, float x_, float y_) {
            return (x1_ - x0_) * (y_ - y0_) - (y1_ - y0_) * (x_ - x0_);
        };
        for (int py = y0; py <= y1; ++py)
            for (int qx = x0; qx <= x1; ++qx) {
                // Tests the middle of the pixel, the reverse of Px and Py with half a pixel added.
                float wx = kMinX + (static_cast<float>(qx) + 0.5f) / kScale;
                float wz = kMaxZ - (static_cast<float>(py) + 0.5f) / kScale;
                float e0 = edge(tipX, tipZ, ax, az, wx, wz), e1 = edge(ax, az, cx, cz, wx, wz),
                      e2 = edge(cx, cz, tipX, tipZ, wx, wz);
                // Inside means on the same side of all three edges; accepting both signs makes the
                // winding of the corners irrelevant.
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) Put(qx, py, c);
            }
    }
    Image img;
};

Rgb PlayColour(ColorEnum c) {
    switch (c) {
        case ColorEnum::Red: return {214, 52, 52};
        case ColorEnum::Green: return {60, 170, 72};
        case ColorEnum::Blue: return {52, 102, 214};
        case ColorEnum::Yellow: return {232, 204, 48};
        case ColorEnum::Orange: return {236, 136, 36};
        case ColorEnum::Pink: return {232, 120, 188};
        case ColorEnum::Brown: return {128, 84, 48};
        default: return {160, 160, 160};
    }
}
Rgb KindShade(Kind k) {
    switch (k) {
        case Kind::Car: return {120, 170, 220};
        case Kind::Van: return {96, 196, 170};
        case Kind::Bus: return {236, 170, 72};
    }
    return {200, 200, 200};
}
// Real body sizes (width, length) of the prefabs' colliders.
void BodySize(Kind k, float& w, float& l) {
    // Bodies are smaller than the cells they stand on: a car is 2.2 long in two cells of 3.2, a
    // bus 4.0 in three of 4.8, so neighbours show a gap.
    w = k == Kind::Car ? 1.2f : k == Kind::Van ? 1.3f : 1.5f;
    l = k == Kind::Car ? 2.2f : k == Kind::Van ? 2.8f : 4.0f;
}
bool Vertical(Heading h) { return h == Heading::Up || h == Heading::Down; }
// Unit vector in world axes: Up is +z, towards the road, and Right is +x.
void Dir(Heading h, float& dx, float& dz) {
    dx = h == Heading::Right ? 1.0f : h == Heading::Left ? -1.0f : 0.0f;
    dz = h == Heading::Up ? 1.0f : h == Heading::Down ? -1.0f : 0.0f;
}

void DrawVehicle(Canvas& cv, Vec3 c, Kind k, Heading h, Rgb fill) {
    float w, l;
    BodySize(k, w, l);
    // Half extents: the length lies along z for Up and Down and along x otherwise.
    float hx = (Vertical(h) ? w : l) / 2, hz = (Vertical(h) ? l : w) / 2;
    Canvas::Box b{c.x - hx, c.x + hx, c.z - hz, c.z + hz};
    cv.Fill(b, fill);
    cv.Frame(b, {20, 20, 20}, 2);
    float dx, dz;
    Dir(h, dx, dz);
    // The arrow sits 0.45 behind the front, so its tip, 0.35 ahead of that, stops 0.1 short of the
    // bumper. For a car the centre is 0.65 and the tip 1.0 from the middle.
    cv.Arrow(c.x + dx * (l / 2 - 0.45f), c.z + dz * (l / 2 - 0.45f), dx, dz, 0.35f, {250, 250, 250});
}

}  // namespace

Image RenderLevel(const LevelDef& level, const std::vector<ColorEnum>* colors) {
    Canvas cv;
    // Lot, border volumes, road.
    cv.Fill({-8, 8, -10, 5}, {70, 78, 86});
    cv.Fill({-10, -9, -12, 6}, {90, 60, 60});
    cv.Fill({9, 10, -12, 6}, {90, 60, 60});
    cv.Fill({-8, 8, 5.5f, 6.5f}, {90, 60, 60});
    cv.Fill({-8.5f, 8.5f, -11.5f, -10.5f}, {90, 60, 60});
    cv.Fill({kMinX, kMaxX, 7, 9}, {34, 34, 38});
    for (float x = kMinX; x < kMaxX; x += 1.5f) cv.Line(x, 8, x + 0.7f, 8, {200, 200, 140}, 2);
    // Grid.
    Vec3 a = CellCentre(level, {0, 0});
    float h = kCell / 2;
    // Cell (0, 0) has the lowest x and the highest z, so the grid grows right and down from its
    // outer corner. For 8 by 6 cells it covers x -6.4 to 6.4 and z -7.3 to 2.3.
    Canvas::Box grid{a.x - h, a.x - h + kCell * level.cols, a.z + h - kCell * level.rows, a.z + h};
    cv.Fill(grid, {88, 96, 104});
    // Runs to cols inclusive, as n columns have n + 1 lines.
    for (int c = 0; c <= level.cols; ++c)
        cv.Line(grid.x0 + kCell * c, grid.z0, grid.x0 + kCell * c, grid.z1, {110, 118, 126}, 1);
    for (int r = 0; r <= level.rows; ++r)
        cv.Line(grid.x0, grid.z0 + kCell * r, grid.x1, grid.z0 + kCell * r, {110, 118, 126}, 1);
    // Slots.
    for (int i = 0; i < level.slots + level.locked; ++i) {
        float x = SlotX(level, i);
        Canvas::Box b{x - 0.9f, x + 0.9f, kSlotZ - 1.4f, kSlotZ + 1.4f};
        // Usable slots come first and locked ones after them, the same order SlotX and the scene
        // use.
        bool locked = i >= level.slots;
        cv.Fill(b, locked ? Rgb{60, 60, 60} : Rgb{200, 200, 200});
        cv.Frame(b, {240, 240, 240}, 2);
        if (locked) {
            cv.Line(b.x0, b.z0, b.x1, b.z1, {220, 80, 80}, 3);
            cv.Line(b.x0, b.z1, b.x1, b.z0, {220, 80, 80}, 3);
        }
    }
    std::size_t ci = 0;
    // Each call uses up one colour, and without a list, or once it has run out, the kind's shade
    // is used. The calls must come in the list's order: lot vehicles first, then garage queues.
    auto next = [&](Kind k) { return colors && ci < colors->size() ? PlayColour((*colors)[ci++]) : KindShade(k); };
    // Garages: building, door span, and the queue as small squares.
    for (const GarageDef& g : level.garages) {
        Vec3 c = CellCentre(level, g.cell);
        cv.Fill({c.x - h + 0.1f, c.x + h - 0.1f, c.z - h + 0.1f, c.z + h - 0.1f}, {150, 110, 200});
        cv.Frame({c.x - h + 0.1f, c.x + h - 0.1f, c.z - h + 0.1f, c.z + h - 0.1f}, {20, 20, 20}, 2);
        // The span is only outlined, so a vehicle standing on it, drawn later, stays readable. Its
        // half length is h for each cell: two cells give 1.6 either way along the heading.
        Vec3 span = CellsCentre(level, DoorSpan(g));
        float sx = Vertical(g.heading) ? h : h * DoorLength(g), sz = Vertical(g.heading) ? h * DoorLength(g) : h;
        cv.Frame({span.x - sx + 0.1f, span.x + sx - 0.1f, span.z - sz + 0.1f, span.z + sz - 0.1f}, {150, 110, 200}, 2);
        float dx, dz;
        Dir(g.heading, dx, dz);
        cv.Arrow(c.x + dx * 0.35f, c.z + dz * 0.35f, dx, dz, 0.3f, {250, 250, 250});
    }
    for (const VehicleDef& v : level.vehicles)
        DrawVehicle(cv, CellsCentre(level, Footprint(v)), v.kind, v.heading, next(v.kind));
    // A second pass over the garages, because their queues may take colours only after the lot
    // vehicles have taken theirs.
    for (const GarageDef& g : level.garages) {
        Vec3 c = CellCentre(level, g.cell);
        for (std::size_t i = 0; i < g.queue.size(); ++i) {
            // Four squares a row from the lower left corner, front of the queue first; index 5 is
            // the second square of the second row up.
            float qx = c.x - h + 0.2f + 0.35f * static_cast<float>(i % 4),
                  qz = c.z - h + 0.2f + 0.35f * static_cast<float>(i / 4);
            cv.Fill({qx, qx + 0.28f, qz, qz + 0.28f}, next(g.queue[i]));
        }
    }
    return cv.img;
}

}  // namespace clearlot::levels
