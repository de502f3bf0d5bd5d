// PNG and JPEG headers checked before decoding: the PNG signature and its
// first chunk, IHDR, whole with its CRC and legal depth and colour type; a
// JPEG's start-of-image marker and the segments up to its frame header,
// which must be an 8-bit baseline, extended or progressive frame of one or
// three components (what the decoder handles).
#include "devices/fmv_hd/image_header.h"

#include <string.h>

#include "core/crc32.h"

namespace {

// Reads the first bytes of an image file and returns an empty string when they pass, or a short
// reason when they do not. image_header_fault turns away null or empty input, then picks png_fault
// or jpeg_fault by the kind the caller expects, so a PNG stored under a .jpg name is refused. Both
// read big-endian fields through be16 and be32, which check no bounds, so each length test has to
// precede the reads it covers. The declared size is tested last, and the caller's header is
// written only when that passes too.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

std::string size_fault(const char* kind, uint32_t w, uint32_t h, uint32_t max_w, uint32_t max_h)
{
    // Both limits are inclusive. With limits of 256 x 256, a width of 256 passes, 300 x 16
    // "exceeds 256 x 256" and 0 x 16 "is empty".
    if (w >= 1 && h >= 1 && w <= max_w && h <= max_h) return {};
    std::string why = std::string(kind) + " of " + std::to_string(w) + " x " + std::to_string(h) + " pixels ";
    if (w < 1 || h < 1) return why + "is empty";
    return why + "exceeds " + std::to_string(max_w) + " x " + std::to_string(max_h);
}

// Bit depths each PNG colour type allows.
bool png_depth_legal(uint8_t colour, uint8_t depth)
{
    switch (colour) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

std::string png_fault(const uint8_t* b, size_t n, uint32_t max_w, uint32_t max_h, ImageHeader* out)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // signature, then IHDR: length, type, 13 bytes of fields, CRC
    if (n < 8 || memcmp(b, kSignature, 8) != 0) return "not a PNG file (no PNG signature)";
    // The sum is 33 bytes, so the furthest read below, the stored CRC at offsets 29 to 32, stays
    // inside the file.
    if (n < 8 + 4 + 4 + 13 + 4) return "PNG file cut short in its header";
    if (be32(b + 8) != 13 || memcmp(b + 12, "IHDR", 4) != 0) return "PNG file without its IHDR header first";
    // The CRC covers the chunk type and its 13 data bytes, offsets 12 to 28, but not the length
    // field before them.
    if (crc32_compute(b + 12, 4 + 13) != be32(b + 29)) return "PNG header fails its CRC";
    const uint32_t w = be32(b + 16), h = be32(b + 20);
    const uint8_t depth = b[24], colour = b[25];
    if (!png_depth_legal(colour, depth)) return "PNG header with an illegal bit depth or colour type";
    if (b[26] != 0 || b[27] != 0 || b[28] > 1) return "PNG header with an unknown compression, filter or interlace";
    std::string why = size_fault("PNG", w, h, max_w, max_h);
    if (why.empty() && out) *out = ImageHeader{w, h};
    return why;
}

std::string jpeg_fault(const uint8_t* b, size_t n, uint32_t max_w, uint32_t max_h, ImageHeader* out)
{
    if (n < 3 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return "not a JPEG file (no start-of-image marker)";
    size_t at = 2;
    for (;;) {
        // fill bytes may pad a marker
        while (at < n && b[at] == 0xFF && at + 1 < n && b[at + 1] == 0xFF) at++;
        // A marker and its length field take four bytes; fewer left means no further segment can
        // be read.
        if (at + 4 > n) return "JPEG file ends before its frame header";
        if (b[at] != 0xFF) return "JPEG file with a damaged segment";
        const uint8_t marker = b[at + 1];
        if (marker == 0xD9 || marker == 0xDA) return "JPEG file without a frame header before its scan";
        // These markers stand alone without a length field, so the two bytes after them must not
        // be read as one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) return "JPEG file with a stray marker";
        const uint32_t len = be16(b + at + 2);
        // The length counts its own two bytes but not the marker, hence the minimum of 2 and the
        // extra 2 in the end test.
        if (len < 2 || at + 2 + len > n) return "JPEG file with a damaged segment";
        // C4, C8 and CC lie in the frame header range but are not frame headers; C4, for one,
        // carries Huffman tables.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (marker > 0xC2) return "JPEG file of a kind the decoder does not read (lossless or arithmetic)";
            // Eight bytes are the length field plus f[0] to f[5], so the reads below stay inside
            // the segment.
            if (len < 8) return "JPEG frame header cut short";
            const uint8_t* f = b + at + 4;
            const uint32_t h = be16(f + 1), w = be16(f + 3), components = f[5];
            if (f[0] != 8) return "JPEG file of " + std::to_string(f[0]) + "-bit samples (only 8-bit are read)";
            if (components != 1 && components != 3) return "JPEG file of " + std::to_string(components) + " components";
            // Each component adds three bytes: 11 for one component, 17 for three.
            if (len != 8 + 3 * components) return "JPEG frame header of the wrong length";
            std::string why = size_fault("JPEG", w, h, max_w, max_h);
            if (why.empty() && out) *out = ImageHeader{w, h};
            return why;
        }
        // With len at least 2 this moves on by four bytes or more, so the loop must end. A 16-byte
        // segment at offset 2 leads to offset 20.
        at += 2 + len;
    }
}

} // namespace

const char* image_file_kind_name(ImageFileKind kind) { return kind == ImageFileKind::png ? "PNG" : "JPEG"; }

std::string image_header_fault(const uint8_t* bytes, size_t size, ImageFileKind kind, uint32_t max_width,
                               uint32_t max_height, ImageHeader* header)
{
    if (!bytes || size == 0) return "empty file";
    return kind == ImageFileKind::png ? png_fault(bytes, size, max_width, max_height, header)
                                      : jpeg_fault(bytes, size, max_width, max_height, header);
}
