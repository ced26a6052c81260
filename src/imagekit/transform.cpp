/*
 * Changes pictures held in memory: depth, size, colour count and orientation. Each public function
 * rejects an empty picture with an Error, builds a new Image and fills it row by row, but hands
 * back the input where nothing needs changing. Reductions run in two stages: reduction_factors
 * picks whole-number factors, box_reduce averages blocks by them, and resample_bilinear brings the
 * rest to the exact size. Pixels at 24 bits lie in blue, green, red order, and the inner loops
 * depend on it. No state is kept between calls; the colour cache lives for one diffuse_to_palette
 * call.
 */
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
// The two weights of a pair add up to kOne, so a blend of equal pixels gives back the same value.
constexpr int kOne = 1 << kWeightBits;

// Where one target column or row reads the source. The two axes are independent, so
// resample_bilinear works out one list for each instead of a position for each pixel.
struct Tap {
    int first;   // the source pixel before the sample position
    int second;  // the one after it (the same at the edge)
    int weight;  // of the second, 0 .. kOne
};

// Going from 4 pixels to 2 the scale is 2: target 0 samples position 0.5 (pixels 0 and 1, weight
// 128) and target 1 samples 2.5 (pixels 2 and 3, weight 128). Both sizes must be at least 1.
std::vector<Tap> taps(int source, int target) {
    std::vector<Tap> out(static_cast<std::size_t>(target));
    const double scale = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        // Enlarging puts the outer centres outside the picture: from 2 pixels to 4 the positions
        // are -0.25, 0.25, 0.75 and 1.25, and the clamp turns the first into 0 and the last into
        // 1.
        const double position = std::clamp((i + 0.5) * scale - 0.5, 0.0, source - 1.0);
        const int first = static_cast<int>(position);
        // Rounding can give the full 256 for a fraction just below 1; the first pixel then counts
        // for nothing, which the blend handles like any other weight.
        const int weight = static_cast<int>((position - first) * kOne + 0.5);
        out[static_cast<std::size_t>(i)] = {first, std::min(first + 1, source - 1), weight};
    }
    return out;
}

// The nearest entry of a colour table, remembering recent answers.
class NearestColour {
public:
    // The table is held as a span, so its entries must outlive this object, and the one-byte
    // answers limit it to 256 entries.
    explicit NearestColour(std::span<const PaletteEntry> table) : table_(table) {
        keys_.fill(kEmpty);
    }

    // Components must be 0 to 255, or they would run into each other in the key. Each colour has
    // one slot, and a different colour that falls on it simply replaces the older answer, so a
    // collision costs a new search but never gives a wrong index.
    std::uint8_t operator()(int red, int green, int blue) {
        const auto key = static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
        // The product wraps at 32 bits and its top 12 bits choose one of the 4096 slots, which
        // spreads neighbouring colours apart.
        const std::size_t slot = (key * 2654435761u) >> (32 - kCacheBits);
        if (keys_[slot] == key) return values_[slot];
        int best_distance = std::numeric_limits<int>::max();
        std::size_t best = 0;
        for (std::size_t i = 0; i < table_.size(); ++i) {
            const int dr = red - table_[i].red, dg = green - table_[i].green, db = blue - table_[i].blue;
            const int distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the earlier entry when two are equally near.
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
    // The converted picture has 24 bits, so this calls itself once at most.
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
        // At the bottom edge both pointers name the same row, so no row past the picture is read.
        const std::uint8_t* upper = image.row(r.first);
        const std::uint8_t* lower = image.row(r.second);
        std::uint8_t* out = result->row(y);
        for (const Tap& c : columns) {
            const std::size_t a = 3 * static_cast<std::size_t>(c.first);
            const std::size_t b = 3 * static_cast<std::size_t>(c.second);
            for (std::size_t k = 0; k < 3; ++k) {
                const int top = upper[a + k] * (kOne - c.weight) + upper[b + k] * c.weight;
                const int bottom = lower[a + k] * (kOne - c.weight) + lower[b + k] * c.weight;
                // Two weights of 8 bits each leave 16 fractional bits. The largest value is 255 *
                // 65536 = 16711680, well inside an int; half a unit is added before the shift to
                // round to nearest.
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
    // The palette is set before the scan because the pixels written below are indices into it.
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
            // The spare pixel at the front shifts everything by one: pixel 0 has its errors at 3
            // to 5, and its share for below left falls harmlessly into 0 to 2.
            const std::size_t e = 3 * (static_cast<std::size_t>(x) + 1);
            int value[3];
            for (std::size_t k = 0; k < 3; ++k)
                value[k] = std::clamp(in[3 * static_cast<std::size_t>(x) + k] + ((current[e + k] + 8) >> 4), 0, 255);
            const std::uint8_t index = nearest(value[2], value[1], value[0]);
            out[x] = index;
            const PaletteEntry& chosen = table[index];
            // The error is taken from the clamped value, so it stays within 255 either way and
            // cannot pile up where the table lacks a colour. An error of 10 adds 70 sixteenths to
            // the right neighbour, which reads them as (70 + 8) >> 4 = 4.
            const int error[3] = {value[0] - chosen.blue, value[1] - chosen.green, value[2] - chosen.red};
            for (std::size_t k = 0; k < 3; ++k) {
                current[e + 3 + k] += error[k] * 7;
                next[e - 3 + k] += error[k] * 3;
                next[e + k] += error[k] * 5;
                next[e + 3 + k] += error[k];
            }
        }
        // The row below becomes the current one, and the used buffer must be cleared before it
        // collects errors for the row after that.
        std::swap(current, next);
        std::fill(next.begin(), next.end(), 0);
    }
    return result;
}

}  // namespace imagekit

namespace imagekit {

// With 10 columns and fx = 3 there are 3 blocks, covering columns 0 to 2, 3 to 5 and 6 to 9. A
// factor larger than the picture gives one block over the whole side, so no block is ever empty
// and the division by its count holds.
Result<Image> box_reduce(const Image& image, int fx, int fy) {
    if (image.empty()) return Error{ErrorCode::InvalidArgument, "no picture"};
    if (fx < 1 || fy < 1) return Error{ErrorCode::InvalidArgument, "reduction factors must be at least 1"};
    const int width = std::max(1, image.width() / fx);
    const int height = std::max(1, image.height() / fy);
    auto result = Image::create(width, height, 24);
    if (!result) return result;
    const bool rgb = image.bits_per_pixel() == 24;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(width) * 3);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(width));
    for (int by = 0; by < height; ++by) {
        const int y0 = by * fy;
        const int y1 = by == height - 1 ? image.height() : y0 + fy;
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        // Source rows are read once, from top to bottom, adding to the sums of all blocks in the
        // current block row.
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* in = image.row(y);
            for (int bx = 0; bx < width; ++bx) {
                const int x0 = bx * fx;
                const int x1 = bx == width - 1 ? image.width() : x0 + fx;
                std::uint64_t b = 0, g = 0, r = 0;
                if (rgb) {
                    for (const std::uint8_t* p = in + 3 * static_cast<std::size_t>(x0);
                         p < in + 3 * static_cast<std::size_t>(x1); p += 3)
                        b += p[0], g += p[1], r += p[2];
                } else {
                    for (int x = x0; x < x1; ++x) {
                        const PaletteEntry c = image.colour_at(x, y);
                        b += c.blue, g += c.green, r += c.red;
                    }
                }
                std::uint64_t* s = &sums[3 * static_cast<std::size_t>(bx)];
                s[0] += b, s[1] += g, s[2] += r;
                counts[static_cast<std::size_t>(bx)] += static_cast<std::uint32_t>(x1 - x0);
            }
        }
        std::uint8_t* out = result->row(by);
        for (int bx = 0; bx < width; ++bx) {
            const std::uint64_t n = counts[static_cast<std::size_t>(bx)];
            for (int c = 0; c < 3; ++c)
                out[3 * bx + c] = static_cast<std::uint8_t>((sums[3 * static_cast<std::size_t>(bx) + c] + n / 2) / n);
        }
    }
    return result;
}

namespace {
struct Factors {
    int fx, fy;
    bool any() const { return fx >= 2 || fy >= 2; }
};
// Whole-number division rounds the factors down, so averaging never goes below the target: 1000 x
// 300 for a target of 300 x 200 gives 3 and 1, leaving 333 x 300. A side smaller than its target
// gets 1.
Result<Factors> reduction_factors(const Image& image, int width, int height) {
    if (image.empty()) return Error{ErrorCode::InvalidArgument, "no picture"};
    if (width < 1 || height < 1) return Error{ErrorCode::InvalidArgument, "target size must be at least 1 x 1"};
    return Factors{std::max(1, image.width() / width), std::max(1, image.height() / height)};
}
}  // namespace

Result<Image> prereduce(const Image& image, int width, int height) {
    auto factors = reduction_factors(image, width, height);
    if (!factors) return factors.error();
    // The unchanged picture keeps its own depth, whereas box_reduce gives 24 bits.
    if (!factors->any()) return image;
    return box_reduce(image, factors->fx, factors->fy);
}

// A picture that is already less than twice the target (a prereduced one among them) has
// factors of 1 and takes the bilinear step alone.
Result<Image> resample_reduce(const Image& image, int width, int height) {
    auto factors = reduction_factors(image, width, height);
    if (!factors) return factors.error();
    if (!factors->any()) return resample_bilinear(image, width, height);
    auto averaged = box_reduce(image, factors->fx, factors->fy);
    if (!averaged) return averaged;
    return resample_bilinear(*averaged, width, height);
}

// Works backwards: for each pixel of the result the switch finds the source pixel that belongs
// there, so no target pixel is missed or written twice.
Result<Image> apply_exif_orientation(const Image& image, int orientation) {
    if (image.empty()) return Error{ErrorCode::InvalidArgument, "no picture"};
    if (orientation < 2 || orientation > 8) return image;
    const int bpp = image.bits_per_pixel();
    Image source = image;
    // The copy below moves whole bytes, so depths other than 8 and 24 are converted first.
    if (bpp != 8 && bpp != 24) {
        auto rgb = to_rgb24(image);
        if (!rgb) return rgb;
        source = std::move(*rgb);
    }
    const int w = source.width(), h = source.height();
    const bool swapped = orientation >= 5;
    auto result = Image::create(swapped ? h : w, swapped ? w : h, source.bits_per_pixel());
    if (!result) return result;
    // Pixels of 8 bits are copied as indices and mean nothing without the source's palette.
    if (source.bits_per_pixel() == 8) (void)result->set_palette(source.palette());
    const int bytes = source.bits_per_pixel() / 8;
    const int ow = result->width(), oh = result->height();
    for (int y = 0; y < oh; ++y) {
        std::uint8_t* out = result->row(y);
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            // For orientation 6 a 4 x 3 source gives a 3 x 4 result: its top left pixel (0, 0)
            // reads source (0, 2), the bottom left, and its top right (2, 0) reads source (0, 0).
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x, sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = h - 1 - x; break;
                case 7: sx = w - 1 - y, sy = h - 1 - x; break;
                case 8: sx = w - 1 - y, sy = x; break;
            }
            std::memcpy(out + static_cast<std::size_t>(x) * bytes,
                        source.row(sy) + static_cast<std::size_t>(sx) * bytes, static_cast<std::size_t>(bytes));
        }
    }
    return result;
}

}  // namespace imagekit
