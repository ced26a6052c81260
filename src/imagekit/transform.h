// Operations on pictures in memory: depth conversion, resampling and error diffusion.
#pragma once

#include "image.h"

#include <span>

namespace imagekit {

// The picture at 24 bits per pixel; paletted pixels take their palette colour.
Result<Image> to_rgb24(const Image& image);

// Bilinear resampling to width x height at 24 bits per pixel. Each target pixel samples the
// source at the position of its centre, ((x + 0.5) * source width / width - 0.5, likewise
// for y), clamped to the picture, and blends the four nearest source pixels.
Result<Image> resample_bilinear(const Image& image, int width, int height);

// Floyd-Steinberg error diffusion to 8 bits per pixel against the given colour table
// (1 to 256 entries), which becomes the picture's palette. Rows are scanned top to bottom,
// left to right; each pixel, with the error carried to it, takes the nearest table entry
// (squared distance in red, green, blue; the lowest index among equals), and its error goes
// 7/16 to the right, 3/16 below left, 5/16 below and 1/16 below right.
Result<Image> diffuse_to_palette(const Image& image, std::span<const PaletteEntry> table);

}  // namespace imagekit

namespace imagekit {

// Averages every block of fx x fy source pixels into one pixel (24 bits per
// pixel); the last column and row of blocks take what is left. Used before a
// large reduction so that it does not alias.
Result<Image> box_reduce(const Image& image, int fx, int fy);

// The block averaging that resample_reduce does before its bilinear step, alone: the
// picture averaged by the integer factors that leave it between once and twice width x
// height, or the picture as it is when it is less than twice that size in both directions.
// resample_reduce of the result to width x height gives the same pixels as resample_reduce
// of the picture.
Result<Image> prereduce(const Image& image, int width, int height);

// Resampling for a reduction: when the picture is at least twice the target
// in a direction, whole blocks are first averaged (box_reduce by the integer
// factors that leave the picture between once and twice the target), then
// the bilinear step of resample_bilinear gives the exact size. Smaller
// changes are resample_bilinear alone.
Result<Image> resample_reduce(const Image& image, int width, int height);

// The picture turned upright for an EXIF orientation (1 to 8: 1 as stored,
// 2 mirrored, 3 turned half way, 4 mirrored top to bottom, 5 transposed,
// 6 turned a quarter clockwise, 7 transversed, 8 turned a quarter
// anticlockwise). Other values leave it as it is.
Result<Image> apply_exif_orientation(const Image& image, int orientation);

}  // namespace imagekit
