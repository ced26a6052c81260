// Draws the picture shown where a measurement has no photo: a plain camera outline on a
// light grey ground, 160 x 120 pixels, and saves it as JPEG to the path given.
#include "codecs.h"
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr double kGround = 232;
constexpr double kInk = 150;
constexpr double kLine = 3.0;  // stroke width in pixels

// Signed distance from (x, y) to a rounded rectangle's edge (negative inside).
double rounded_box(double x, double y, double cx, double cy, double half_w, double half_h, double r) {
    const double qx = std::fabs(x - cx) - half_w + r;
    const double qy = std::fabs(y - cy) - half_h + r;
    const double outside = std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0));
    return outside + std::fmin(std::fmax(qx, qy), 0.0) - r;
}

double circle(double x, double y, double cx, double cy, double r) {
    return std::hypot(x - cx, y - cy) - r;
}

// How much ink covers a pixel whose centre lies at the given distance from a stroke's centre line.
double coverage(double distance) {
    return std::clamp(kLine / 2 + 0.5 - std::fabs(distance), 0.0, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.jpg\n", argv[0]);
        return 2;
    }
    auto picture = imagekit::Image::create(kWidth, kHeight, 24);
    if (!picture) return 1;

    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* out = picture->row(y);
        for (int x = 0; x < kWidth; ++x, out += 3) {
            const double px = x + 0.5, py = y + 0.5;
            double ink = coverage(rounded_box(px, py, 80, 66, 42, 28, 6));   // body
            ink = std::fmax(ink, coverage(rounded_box(px, py, 80, 34, 13, 5, 2)));  // viewfinder
            ink = std::fmax(ink, coverage(circle(px, py, 80, 66, 16)));       // lens
            ink = std::fmax(ink, coverage(circle(px, py, 80, 66, 7)));        // inner lens
            ink = std::fmax(ink, coverage(circle(px, py, 111, 47, 2)));       // flash
            const auto v = static_cast<std::uint8_t>(std::lround(kGround + (kInk - kGround) * ink));
            out[0] = out[1] = out[2] = v;
        }
    }
    const imagekit::Status saved = imagekit::save_jpeg(*picture, argv[1]);
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.error().message.c_str());
        return 1;
    }
    return 0;
}
