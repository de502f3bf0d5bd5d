// Draws the program's window icon (64 x 64 RGBA: a rounded tile with a
// light "K") and writes it as a PNG, so the build never needs a committed
// image. Usage: psx_make_icon <output.png>
#include <math.h>
#include <stdio.h>
#include <stdint.h>

#include <vector>

#include <stb_image_write.h>

namespace {

constexpr int kSize = 64;

// Distance from p to the segment a-b.
double segment_distance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double ex = ax + t * dx - px, ey = ay + t * dy - py;
    return sqrt(ex * ex + ey * ey);
}

// Coverage of a rounded square of radius r at pixel centre (x, y).
double tile_coverage(double x, double y)
{
    const double half = kSize / 2.0 - 1.0, r = 12.0;
    const double qx = fabs(x - kSize / 2.0) - (half - r), qy = fabs(y - kSize / 2.0) - (half - r);
    const double ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
    const double d = sqrt(ox * ox + oy * oy) + (qx > qy ? (qx < 0 ? qx : 0) : (qy < 0 ? qy : 0)) - r;
    return d < -0.5 ? 1.0 : d > 0.5 ? 0.0 : 0.5 - d;
}

double letter_coverage(double x, double y)
{
    const double stroke = 4.5;
    double d = segment_distance(x, y, 22, 15, 22, 49);
    const double d2 = segment_distance(x, y, 23, 33, 43, 15);
    const double d3 = segment_distance(x, y, 28, 29, 44, 49);
    if (d2 < d) d = d2;
    if (d3 < d) d = d3;
    const double e = d - stroke;
    return e < -0.5 ? 1.0 : e > 0.5 ? 0.0 : 0.5 - e;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output.png>\n", argc > 0 ? argv[0] : "psx_make_icon");
        return 2;
    }
    std::vector<uint8_t> px((size_t)kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double tile = tile_coverage(cx, cy);
            const double k = letter_coverage(cx, cy);
            // a violet-to-blue tile, the letter in a pale cyan
            const double t = cy / kSize;
            const double br = 88 + 40 * (1 - t), bg = 40 + 30 * t, bb = 160 + 60 * t;
            const double r = br + (210 - br) * k, g = bg + (244 - bg) * k, b = bb + (255 - bb) * k;
            uint8_t* o = &px[((size_t)y * kSize + x) * 4];
            o[0] = (uint8_t)(r + 0.5);
            o[1] = (uint8_t)(g + 0.5);
            o[2] = (uint8_t)(b + 0.5);
            o[3] = (uint8_t)(tile * 255 + 0.5);
        }
    }
    if (!stbi_write_png(argv[1], kSize, kSize, 4, px.data(), kSize * 4)) {
        fprintf(stderr, "psx_make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
