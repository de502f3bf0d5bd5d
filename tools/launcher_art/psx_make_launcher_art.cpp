// Turns a launcher picture's text source (assets/img/*.art) into the
// 32-bit TGA the launcher loads. A source is lines of:
//   size W H        the grid
//   scale N         each cell becomes N x N pixels (default 1)
//   color C RRGGBBAA   the colour of the character C
// then H rows of W characters; a character without a colour is clear.
// '#' starts a comment line before the rows.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

static int fail(const char* src, const char* why)
{
    fprintf(stderr, "psx_make_launcher_art: %s: %s\n", src, why);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: psx_make_launcher_art <source.art> <out.tga>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) return fail(argv[1], "cannot open");
    int w = 0, h = 0, scale = 1;
    uint32_t color[256] = {};
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (w > 0 && (int)rows.size() < h && line.rfind("size", 0) != 0 && line.rfind("scale", 0) != 0 &&
            line.rfind("color", 0) != 0 && (line.empty() || line[0] != '#')) {
            if ((int)line.size() != w) return fail(argv[1], "a row is not as wide as the grid");
            rows.push_back(line);
            continue;
        }
        char c = 0;
        unsigned rgba = 0;
        if (sscanf(line.c_str(), "size %d %d", &w, &h) == 2) continue;
        if (sscanf(line.c_str(), "scale %d", &scale) == 1) continue;
        if (sscanf(line.c_str(), "color %c %8x", &c, &rgba) == 2) {
            color[(unsigned char)c] = rgba;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        return fail(argv[1], "a line is neither a setting nor a row");
    }
    if (w <= 0 || h <= 0 || scale <= 0 || w * scale > 4096 || h * scale > 4096)
        return fail(argv[1], "no usable size");
    if ((int)rows.size() != h) return fail(argv[1], "fewer rows than the grid");
    const int pw = w * scale, ph = h * scale;
    std::vector<uint8_t> out(18 + size_t(pw) * ph * 4);
    uint8_t* t = out.data();
    t[2] = 2; // uncompressed true colour
    t[12] = uint8_t(pw & 255);
    t[13] = uint8_t(pw >> 8);
    t[14] = uint8_t(ph & 255);
    t[15] = uint8_t(ph >> 8);
    t[16] = 32;
    t[17] = 0x28; // 8 alpha bits, first row at the top
    uint8_t* px = t + 18;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const uint32_t c = color[(unsigned char)rows[size_t(y / scale)][size_t(x / scale)]];
            uint8_t* p = px + (size_t(y) * pw + x) * 4;
            p[0] = uint8_t(c >> 8);  // blue
            p[1] = uint8_t(c >> 16); // green
            p[2] = uint8_t(c >> 24); // red
            p[3] = uint8_t(c);       // alpha
        }
    FILE* f = fopen(argv[2], "wb");
    if (!f) return fail(argv[2], "cannot write");
    const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    return fclose(f) == 0 && ok ? 0 : fail(argv[2], "write failed");
}
