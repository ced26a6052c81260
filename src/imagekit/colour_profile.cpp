// Embedded colour descriptions converted to sRGB through Little CMS: an ICC
// profile (JPEG APP2, PNG iCCP, HEIF and WebP profiles) or a PNG gamma.
#include "codec_detail.h"

#include <lcms2.h>

#include <cmath>

namespace imagekit::detail {
namespace {

// Little CMS reports errors through a handler; the kit prints nothing.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

// Takes over the input profile and closes it before returning, so callers must not use the handle
// afterwards; a null one, from a failed open, just gives false. Paletted pictures and profiles
// that are not RGB, CMYK for instance, also give false with the pixels unchanged.
bool transform_rows(Image& image, cmsHPROFILE input) {
    if (!input) return false;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const bool grey_input = cmsGetColorSpace(input) == cmsSigGrayData;
    bool ok = false;
    // Only RGB pictures in RGB profiles (grey profiles on grey pictures are left alone).
    if (srgb && !grey_input && cmsGetColorSpace(input) == cmsSigRgbData && image.bits_per_pixel() == 24) {
        // Input and output share one BGR layout, so each row can be converted in place.
        cmsHTRANSFORM transform =
            cmsCreateTransform(input, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        if (transform) {
            for (int y = 0; y < image.height(); ++y)
                cmsDoTransform(transform, image.row(y), image.row(y), static_cast<cmsUInt32Number>(image.width()));
            cmsDeleteTransform(transform);
            ok = true;
        }
    }
    if (srgb) cmsCloseProfile(srgb);
    cmsCloseProfile(input);
    return ok;
}

}  // namespace

bool convert_profile_to_srgb(Image& image, std::span<const std::uint8_t> icc) {
    // The 64 MiB cap also keeps the size within the 32 bits that Little CMS takes.
    if (icc.empty() || icc.size() > (std::size_t{64} << 20) || image.empty()) return false;
    cmsSetLogErrorHandler(quiet);
    return transform_rows(image, cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

// The range test is negated so that NaN is refused too. 1 / 2.2 is about 0.4545, so a gamma of
// 0.45 needs nothing while 0.5 is converted.
bool convert_gamma_to_srgb(Image& image, double file_gamma) {
    // Pictures written for sRGB (gamma 1/2.2) need nothing.
    if (!(file_gamma > 0.01 && file_gamma < 10.0) || std::fabs(file_gamma - 1.0 / 2.2) < 0.01 || image.empty())
        return false;
    cmsSetLogErrorHandler(quiet);
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
    // The file gamma is the encoding exponent, so its inverse brings samples back to linear light:
    // 0.5 gives an exponent of 2, and a half-scale sample becomes 0.25.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0 / file_gamma);
    if (!curve) return false;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE input = cmsCreateRGBProfile(&white, &primaries, curves);
    // The profile holds its own copy of the curve. The three array entries point to one curve, so
    // it is freed once.
    cmsFreeToneCurve(curve);
    if (image.bits_per_pixel() != 24) {
        // Paletted pictures: the palette carries every colour.
        std::vector<PaletteEntry> palette = image.palette();
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM transform =
            input && srgb ? cmsCreateTransform(input, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0) : nullptr;
        if (transform) {
            cmsDoTransform(transform, palette.data(), palette.data(), static_cast<cmsUInt32Number>(palette.size()));
            cmsDeleteTransform(transform);
            (void)image.set_palette(std::move(palette));
        }
        if (srgb) cmsCloseProfile(srgb);
        // This path does not go through transform_rows(), which would otherwise close the input
        // profile.
        if (input) cmsCloseProfile(input);
        return transform != nullptr;
    }
    return transform_rows(image, input);
}

// Coordinates must lie strictly between 0 and 1, which also refuses NaN; white_y is a divisor when
// xyY becomes XYZ. Paletted pictures give false, since transform_rows() converts only 24-bit ones.
bool convert_primaries_to_srgb(Image& image, const Chromaticities& c) {
    const double values[] = {c.red_x, c.red_y, c.green_x, c.green_y, c.blue_x, c.blue_y, c.white_x, c.white_y};
    for (double v : values)
        if (!(v > 0.0 && v < 1.0)) return false;
    // The primaries of sRGB need nothing.
    if (std::fabs(c.red_x - 0.64) < 0.001 && std::fabs(c.red_y - 0.33) < 0.001 && std::fabs(c.green_x - 0.30) < 0.001 &&
        std::fabs(c.green_y - 0.60) < 0.001 && std::fabs(c.blue_x - 0.15) < 0.001 && std::fabs(c.blue_y - 0.06) < 0.001)
        return false;
    cmsSetLogErrorHandler(quiet);
    const cmsCIExyY white = {c.white_x, c.white_y, 1.0};
    const cmsCIExyYTRIPLE primaries = {{c.red_x, c.red_y, 1.0}, {c.green_x, c.green_y, 1.0}, {c.blue_x, c.blue_y, 1.0}};
    // The sRGB transfer curve (IEC 61966-2-1).
    const cmsFloat64Number srgb_curve[] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    // Type 4 takes g, a, b, c, d: (a * x + b) ^ g from d upwards, c * x below it. So 0.5 becomes
    // about 0.214, while 0.02, being under 0.04045, becomes 0.02 / 12.92, about 0.0015.
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb_curve);
    if (!curve) return false;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE input = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return transform_rows(image, input);
}

}  // namespace imagekit::detail
