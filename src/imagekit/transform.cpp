#include "transform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace imagekit {
namespace {

// Weights are fixed-point with this many fractional bits.
constexpr int kWeightBits = 8;
constexpr int kOne = 1 << kWeightBits;

struct Tap {
    int first;   // the source pixel before the sample position
    int second;  // the one after it (the same at the edge)
    int weight;  // of the second, 0 .. kOne
};

std::vector<Tap> taps(int source, int target) {
    std::vector<Tap> out(static_cast<std::size_t>(target));
    const double scale = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        const double position = std::clamp((i + 0.5) * scale - 0.5, 0.0, source - 1.0);
        const int first = static_cast<int>(position);
        const int weight = static_cast<int>((position - first) * kOne + 0.5);
        out[static_cast<std::size_t>(i)] = {first, std::min(first + 1, source - 1), weight};
    }
    return out;
}

// The nearest entry of a colour table, remembering recent answers.
class NearestColour {
public:
    explicit NearestColour(std::span<const PaletteEntry> table) : table_(table) {
        keys_.fill(kEmpty);
    }

    std::uint8_t operator()(int red, int green, int blue) {
        const auto key = static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
        const std::size_t slot = (key * 2654435761u) >> (32 - kCacheBits);
        if (keys_[slot] == key) return values_[slot];
        int best_distance = std::numeric_limits<int>::max();
        std::size_t best = 0;
        for (std::size_t i = 0; i < table_.size(); ++i) {
            const int dr = red - table_[i].red, dg = green - table_[i].green, db = blue - table_[i].blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best_distance) best_distance = distance, best = i;
        }
        keys_[slot] = key;
        values_[slot] = static_cast<std::uint8_t>(best);
        return values_[slot];
    }

private:
    static constexpr int kCacheBits = 12;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no colour has this key
    std::span<const PaletteEntry> table_;
    std::array<std::uint32_t, 1 << kCacheBits> keys_;
    std::array<std::uint8_t, 1 << kCacheBits> values_{};
};

}  // namespace

Result<Image> to_rgb24(const Image& image) {
    if (image.empty()) return Error{ErrorCode::InvalidArgument, "no picture"};
    if (image.bits_per_pixel() == 24) return image;
    auto result = Image::create(image.width(), image.height(), 24);
    if (!result) return result;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out = result->row(y);
        for (int x = 0; x < image.width(); ++x, out += 3) {
            const PaletteEntry c = image.colour_at(x, y);
            out[0] = c.blue, out[1] = c.green, out[2] = c.red;
        }
    }
    return result;
}

Result<Image> resample_bilinear(const Image& image, int width, int height) {
    if (image.empty()) return Error{ErrorCode::InvalidArgument, "no picture"};
    if (image.bits_per_pixel() != 24) {
        auto rgb = to_rgb24(image);
        if (!rgb) return rgb;
        return resample_bilinear(*rgb, width, height);
    }
    auto result = Image::create(width, height, 24);
    if (!result) return result;

    const std::vector<Tap> columns = taps(image.width(), width);
    const std::vector<Tap> rows = taps(image.height(), height);
    for (int y = 0; y < height; ++y) {
        const Tap& r = rows[static_cast<std::size_t>(y)];
        const std::uint8_t* upper = image.row(r.first);
        const std::uint8_t* lower = image.row(r.second);
        std::uint8_t* out = result->row(y);
        for (const Tap& c : columns) {
            const std::size_t a = 3 * static_cast<std::size_t>(c.first);
            const std::size_t b = 3 * static_cast<std::size_t>(c.second);
            for (std::size_t k = 0; k < 3; ++k) {
                const int top = upper[a + k] * (kOne - c.weight) + upper[b + k] * c.weight;
                const int bottom = lower[a + k] * (kOne - c.weight) + lower[b + k] * c.weight;
                const int value = top * (kOne - r.weight) + bottom * r.weight;
                *out++ = static_cast<std::uint8_t>((value + (1 << (2 * kWeightBits - 1))) >> (2 * kWeightBits));
            }
        }
    }
    return result;
}

Result<Image> diffuse_to_palette(const Image& image, std::span<const PaletteEntry> table) {
    if (image.empty()) return Error{ErrorCode::InvalidArgument, "no picture"};
    if (table.empty() || table.size() > 256)
        return Error{ErrorCode::InvalidArgument, "colour table must hold 1 to 256 entries"};
    if (image.bits_per_pixel() != 24) {
        auto rgb = to_rgb24(image);
        if (!rgb) return rgb;
        return diffuse_to_palette(*rgb, table);
    }
    auto result = Image::create(image.width(), image.height(), 8);
    if (!result) return result;
    if (Status s = result->set_palette({table.begin(), table.end()}); !s) return s.error();

    // Errors carried to the current and the next row, in sixteenths, with a spare pixel on
    // either side so the edges need no tests.
    const std::size_t span = 3 * (static_cast<std::size_t>(image.width()) + 2);
    std::vector<int> current(span, 0), next(span, 0);
    NearestColour nearest(table);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* in = image.row(y);
        std::uint8_t* out = result->row(y);
        for (int x = 0; x < image.width(); ++x) {
            const std::size_t e = 3 * (static_cast<std::size_t>(x) + 1);
            int value[3];
            for (std::size_t k = 0; k < 3; ++k)
                value[k] = std::clamp(in[3 * static_cast<std::size_t>(x) + k] + ((current[e + k] + 8) >> 4), 0, 255);
            const std::uint8_t index = nearest(value[2], value[1], value[0]);
            out[x] = index;
            const PaletteEntry& chosen = table[index];
            const int error[3] = {value[0] - chosen.blue, value[1] - chosen.green, value[2] - chosen.red};
            for (std::size_t k = 0; k < 3; ++k) {
                current[e + 3 + k] += error[k] * 7;
                next[e - 3 + k] += error[k] * 3;
                next[e + k] += error[k] * 5;
                next[e + 3 + k] += error[k];
            }
        }
        std::swap(current, next);
        std::fill(next.begin(), next.end(), 0);
    }
    return result;
}

}  // namespace imagekit
