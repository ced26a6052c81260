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
