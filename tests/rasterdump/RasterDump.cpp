// Paints the main dialog once on the test raster and writes the client
// area as a binary PPM, so the Wine tests can hold the raster's pixels
// against the real GDI's, pixel for pixel. With a device size, the client
// area has that many device pixels (a scaled screen) and is drawn at the
// scale they give, as a scaled window draws it.
//
// Usage: raster_dump <MaxTimeLength> <out.ppm> [<device width> <device height>]
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/OrvaneDlg.h"
#include "platform/fake/FakePlatform.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s <MaxTimeLength> <out.ppm> [<device width> <device height>]\n",
                     argv[0]);
        return 2;
    }
    fake::FakePlatform platform;
    if (argc == 5) {
        platform.deviceClient = {static_cast<int>(std::strtol(argv[3], nullptr, 10)),
                                 static_cast<int>(std::strtol(argv[4], nullptr, 10))};
    }
    platform.registry_.SetDword(u"Software\\VARN2012\\Orvane", u"MaxTimeLength",
                                static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)));
    auto dialog = std::make_unique<COrvaneDlg>(platform);
    fake::FakeWindow& window = platform.Open(IDD_ORVANE_DIALOG, *dialog);
    window.Invalidate();
    window.Pump();

    fake::FakeSurface& surface = window.Surface();
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", surface.Width(), surface.Height());
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            const plat::Color c = surface.Pixel(x, y);  // 0x00BBGGRR
            const unsigned char rgb[3] = {static_cast<unsigned char>(c & 0xFF),
                                          static_cast<unsigned char>((c >> 8) & 0xFF),
                                          static_cast<unsigned char>((c >> 16) & 0xFF)};
            std::fwrite(rgb, 1, 3, out);
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
