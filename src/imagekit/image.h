// A picture in memory: the image kit's central type.
//
// Pixel rows are stored top row first, each row padded to a multiple of 4 bytes, so a row
// has exactly the layout of a Windows device-independent bitmap row. Supported depths:
//   1, 4, 8 bits per pixel  - indices into the palette (most significant bits first);
//   24 bits per pixel       - blue, green, red bytes, no palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace imagekit {

// One entry of a colour table, in the byte order of a Windows bitmap palette.
struct PaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// The width and height of a picture.
struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

enum class ErrorCode {
    InvalidArgument,    // the caller asked for something impossible (zero size, bad depth)
    UnsupportedFormat,  // unknown extension, or a variant of a format this kit does not read
    OpenFailed,         // the file could not be opened or read
    Corrupt,            // the data contradicts itself or ends early
    TooLarge,           // the picture exceeds the pixel limit or the handheld byte limit
    WriteFailed,        // encoding or writing a file failed
};

struct Error {
    ErrorCode code;
    std::string message;
};

// The value of an operation that can fail.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

// Success, or the reason of a failure.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}
    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

// The largest picture the kit creates: 200 Mi pixels (600 MiB at 24 bits per pixel), so
// that the photos of current phone cameras (up to 200 megapixels) are accepted.
inline constexpr std::int64_t kMaxPixels = std::int64_t{200} << 20;

// Bytes in one pixel row of the given width and depth, padded to a multiple of 4.
constexpr std::size_t row_stride(std::int64_t width, int bits_per_pixel) {
    return static_cast<std::size_t>((width * bits_per_pixel + 31) / 32 * 4);
}

class Image {
public:
    Image() = default;

    // A picture of the given size and depth (1, 4, 8 or 24), every byte zero. Paletted
    // pictures get a palette of 2^depth black entries. Fails for a zero or negative side,
    // an unsupported depth, or more than max_pixels pixels.
    static Result<Image> create(int width, int height, int bits_per_pixel,
                                std::int64_t max_pixels = kMaxPixels);

    bool empty() const { return width_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bits_per_pixel() const { return bits_per_pixel_; }
    std::size_t stride() const { return stride_; }

    std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * stride_;
    }
    std::span<std::uint8_t> pixels() { return pixels_; }
    std::span<const std::uint8_t> pixels() const { return pixels_; }

    // Empty for 24 bits per pixel; otherwise between 1 and 2^depth entries.
    const std::vector<PaletteEntry>& palette() const { return palette_; }
    // Replaces the palette of a paletted picture; the size must be 1 to 2^depth entries.
    Status set_palette(std::vector<PaletteEntry> palette);

    // Palette index of a pixel of a paletted picture.
    std::uint8_t index_at(int x, int y) const;
    // Colour of any pixel; an index beyond the palette reads as black.
    PaletteEntry colour_at(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    int bits_per_pixel_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<PaletteEntry> palette_;
};

// A palette of 256 grey levels, index i holding (i, i, i).
std::vector<PaletteEntry> grey_palette();

}  // namespace imagekit
