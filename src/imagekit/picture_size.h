// The size of a picture read from its file's header, without decoding it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace imagekit {

struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The size of a JPEG picture as its frame header gives it, turned as its EXIF
// orientation asks (the size decode() gives with apply_orientation). Nullopt when
// the data is no JPEG or holds no frame header before its first scan. Nothing is
// allocated: the header's numbers are the caller's to check (a file may lie).
std::optional<PictureSize> jpeg_header_size(std::span<const std::uint8_t> data);

// The same from the start of a file: the headers come before the picture data, so
// only the first part of a large photo is read.
std::optional<PictureSize> read_jpeg_header_size(const std::filesystem::path& path);

}  // namespace imagekit
