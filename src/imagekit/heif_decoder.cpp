// vexlo-heif-decoder: decodes one HEIF picture for the image kit, in a process of its own that
// the kit ends when the decoding takes too long. Started by the kit only (see heif.cpp).
#include "codec_detail.h"

int main(int argc, char** argv) { return imagekit::detail::serve_heif_decoder(argc, argv); }
