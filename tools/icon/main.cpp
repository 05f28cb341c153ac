// clearlot_icon SIZE OUT.png: the game's icon, drawn at build time: a corner
// of a parking lot seen from above, a car and a bus heading out and a van
// across them, in the level preview's colours. Drawn at four samples a pixel
// each way, so that the edges come out smooth at any size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "levels/Png.h"

namespace {

struct Rgb {
    int r, g, b;
};

// A shape in a unit square: inside() for a point (x, y), both 0..1 from the top left.
struct Box {
    float x0, y0, x1, y1, radius;
    Rgb color;
    bool inside(float x, float y) const {
        float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    }
};

// A heading mark: the triangle with its tip at (tx, ty), pointing up or right.
struct Arrow {
    float tx, ty, size;
    bool right;
    bool inside(float x, float y) const {
        float along = right ? tx - x : y - ty;   // distance back from the tip
        float across = right ? y - ty : x - tx;  // distance from the middle line
        return along >= 0 && along <= size && std::abs(across) <= along * 0.6f;
    }
};

const Rgb kGround{46, 51, 58}, kLot{72, 82, 90}, kEdge{20, 22, 26}, kMark{255, 255, 255};
const Box kShapes[] = {
    {0.00f, 0.00f, 1.00f, 1.00f, 0.18f, kLot},
    // Outlines first, then each body inside its outline.
    {0.10f, 0.12f, 0.34f, 0.56f, 0.05f, kEdge},
    {0.12f, 0.14f, 0.32f, 0.54f, 0.04f, {112, 168, 226}},
    {0.39f, 0.08f, 0.63f, 0.70f, 0.05f, kEdge},
    {0.41f, 0.10f, 0.61f, 0.68f, 0.04f, {240, 170, 70}},
    {0.68f, 0.12f, 0.92f, 0.56f, 0.05f, kEdge},
    {0.70f, 0.14f, 0.90f, 0.54f, 0.04f, {112, 168, 226}},
    {0.16f, 0.72f, 0.86f, 0.92f, 0.05f, kEdge},
    {0.18f, 0.74f, 0.84f, 0.90f, 0.04f, {96, 200, 170}},
};
const Arrow kArrows[] = {{0.22f, 0.19f, 0.09f, false},
                         {0.51f, 0.15f, 0.09f, false},
                         {0.80f, 0.19f, 0.09f, false},
                         {0.80f, 0.82f, 0.09f, true}};

Rgb ColorAt(float x, float y) {
    for (const Arrow& a : kArrows)
        if (a.inside(x, y)) return kMark;
    Rgb c = kGround;
    for (const Box& b : kShapes)
        if (b.inside(x, y)) c = b.color;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: clearlot_icon SIZE OUT.png (SIZE from 16 to 1024)\n");
        return 2;
    }
    constexpr int kSamples = 4;
    clearlot::levels::Image image{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 3)};
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            int r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    Rgb c = ColorAt((static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / size,
                                    (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / size);
                    r += c.r, g += c.g, b += c.b;
                }
            std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(py) * size + px) * 3];
            out[0] = static_cast<std::uint8_t>(r / (kSamples * kSamples));
            out[1] = static_cast<std::uint8_t>(g / (kSamples * kSamples));
            out[2] = static_cast<std::uint8_t>(b / (kSamples * kSamples));
        }
    std::string error;
    if (!clearlot::levels::WritePng(image, argv[2], &error)) {
        std::fprintf(stderr, "clearlot_icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
