// Image files from folders the user writes: only a PNG or JPEG of the
// caller's kind, with a sane header and a size within the limits, reaches
// the image library. The cases are the headers that must be refused and
// real files written by stb_image_write, which must pass.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <string>
#include <vector>

#include "core/crc32.h"
#include "devices/fmv_hd/image_header.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v with its most significant byte first, the order PNG uses for lengths, sizes and CRCs;
// 13 becomes 0, 0, 0, 13.
void be32(Bytes& b, uint32_t v)
{
    // The counter must be signed: it ends the loop by going from 0 to -8.
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// A PNG signature and IHDR chunk (with its CRC unless `bad_crc`).
Bytes png_header(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t colour = 6, uint8_t interlace = 0,
                 bool bad_crc = false, const char* type = "IHDR")
{
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The chunk length counts the data alone: 4 bytes of width, 4 of height and 5 single-byte
    // fields, so neither the type nor the CRC.
    be32(b, 13);
    // Copies exactly four characters and no terminator, so `type` must have at least four.
    b.insert(b.end(), type, type + 4);
    be32(b, w);
    be32(b, h);
    b.insert(b.end(), {depth, colour, 0, 0, interlace});
    // The CRC covers the type and data but not the length: it starts at 12, after 8 signature and
    // 4 length bytes, and spans 4 + 13 = 17. Another `type` therefore still gets a matching CRC,
    // while flipping one bit guarantees a mismatch.
    be32(b, crc32_compute(b.data() + 12, 17) ^ (bad_crc ? 1u : 0u));
    return b;
}

// SOI, an APP0 segment, then a frame header of `marker`.
Bytes jpeg_header(uint8_t marker, uint32_t w, uint32_t h, uint8_t precision = 8, uint8_t components = 3)
{
    // The APP0 length of 16 includes its own two bytes. These 20 bytes put the frame header's
    // marker at offset 20.
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // Eight fixed bytes (length 2, precision 1, height 2, width 2, component count 1) plus three
    // per component, so 17 for three components.
    const uint16_t len = uint16_t(8 + 3 * components);
    // Height comes before width, each in two bytes, high byte first: a height of 8193 is stored as
    // 0x20, 0x01.
    b.insert(b.end(), {0xFF, marker, uint8_t(len >> 8), uint8_t(len), precision, uint8_t(h >> 8), uint8_t(h),
                       uint8_t(w >> 8), uint8_t(w), components});
    // Each component has an id, sampling factors of 1 x 1 and quantisation table 0.
    for (uint8_t c = 1; c <= components; c++) b.insert(b.end(), {c, 0x11, 0});
    return b;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Output callback for stb_image_write, with the target Bytes as `ctx`. It adds to the end because
// the writer may deliver one image in several calls.
void append(void* ctx, void* data, int size)
{
    auto* out = static_cast<Bytes*>(ctx);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST(ImageHeader, RefusesWhatIsNotAnImageOfItsKindWithinTheLimits)
{
    Bytes pgm = text("P5 1000 1000 65535\n");
    // The padding makes the file long enough that its wrong signature, not its length, is the
    // reason to refuse it.
    pgm.resize(pgm.size() + 4096, 0);
    Bytes scan_first = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2};
    Bytes cut_jpeg = jpeg_header(0xC0, 16, 16);
    // Keeps the marker, length, precision and first height byte, so the declared 17 bytes run past
    // the end.
    cut_jpeg.resize(26); // inside the frame header
    Bytes signature_only = png_header(1, 1);
    signature_only.resize(8);
    // `limit` bounds both width and height; rows that leave it out get 256.
    const struct {
        const char* what;
        Bytes bytes;
        ImageFileKind kind;
        const char* why; // empty: accepted
        uint32_t limit = 256;
    } cases[] = {
        {"RGBA PNG", png_header(64, 64), ImageFileKind::png, ""},
        {"PNG at the limit, interlaced", png_header(256, 256, 8, 2, 1), ImageFileKind::png, ""},
        {"16-bit binary PGM", pgm, ImageFileKind::png, "not a PNG file (no PNG signature)"},
        {"GIF", text("GIF89a\x01\x00\x01\x00"), ImageFileKind::png, "not a PNG file (no PNG signature)"},
        {"signature alone", signature_only, ImageFileKind::png,
         "PNG file cut short in its header"},
        {"another chunk first", png_header(8, 8, 8, 6, 0, false, "tEXt"), ImageFileKind::png,
         "PNG file without its IHDR header first"},
        {"header CRC", png_header(8, 8, 8, 6, 0, true), ImageFileKind::png, "PNG header fails its CRC"},
        {"palette of 16 bits", png_header(8, 8, 16, 3), ImageFileKind::png,
         "PNG header with an illegal bit depth or colour type"},
        {"interlace 2", png_header(8, 8, 8, 6, 2), ImageFileKind::png,
         "PNG header with an unknown compression, filter or interlace"},
        {"one column too wide", png_header(257, 1), ImageFileKind::png, "PNG of 257 x 1 pixels exceeds 256 x 256"},
        {"no rows", png_header(5, 0), ImageFileKind::png, "PNG of 5 x 0 pixels is empty"},
        {"empty", Bytes(), ImageFileKind::png, "empty file"},
        {"baseline JPEG", jpeg_header(0xC0, 640, 480), ImageFileKind::jpeg, "", 8192},
        {"progressive grey JPEG", jpeg_header(0xC2, 8192, 1, 8, 1), ImageFileKind::jpeg, "", 8192},
        {"PGM as a JPEG", pgm, ImageFileKind::jpeg, "not a JPEG file (no start-of-image marker)", 8192},
        {"PNG as a JPEG", png_header(8, 8), ImageFileKind::jpeg, "not a JPEG file (no start-of-image marker)", 8192},
        {"JPEG too tall", jpeg_header(0xC0, 16, 8193), ImageFileKind::jpeg, "JPEG of 16 x 8193 pixels exceeds 8192 x 8192", 8192},
        {"12-bit JPEG", jpeg_header(0xC1, 16, 16, 12), ImageFileKind::jpeg,
         "JPEG file of 12-bit samples (only 8-bit are read)", 8192},
        {"lossless JPEG", jpeg_header(0xC3, 16, 16), ImageFileKind::jpeg,
         "JPEG file of a kind the decoder does not read (lossless or arithmetic)", 8192},
        {"CMYK JPEG", jpeg_header(0xC0, 16, 16, 8, 4), ImageFileKind::jpeg, "JPEG file of 4 components", 8192},
        {"scan before the frame", scan_first, ImageFileKind::jpeg, "JPEG file without a frame header before its scan", 8192},
        {"cut in the frame header", cut_jpeg, ImageFileKind::jpeg, "JPEG file with a damaged segment", 8192},
        {"PNG beyond the movie-frame limits", png_header(8193, 8), ImageFileKind::png,
         "PNG of 8193 x 8 pixels exceeds 8192 x 8192", 8192},
    };
    for (const auto& c : cases) {
        ImageHeader h;
        EXPECT_EQ(image_header_fault(c.bytes.data(), c.bytes.size(), c.kind, c.limit, c.limit, &h), c.why) << c.what;
        // `h` is checked only for accepted rows; a product of at least 1 means neither side is
        // zero.
        if (!*c.why) EXPECT_GE(h.width * h.height, 1u) << c.what;
    }
}

TEST(ImageHeader, FilesTheImageWriterMakesPassWithTheirSize)
{
    // Unequal sides make a swap of width and height show up in the checks below.
    std::vector<uint8_t> rgba(13 * 7 * 4, 0x80);
    Bytes png, jpg;
    ASSERT_NE(stbi_write_png_to_func(append, &png, 13, 7, 4, rgba.data(), 13 * 4), 0);
    ASSERT_NE(stbi_write_jpg_to_func(append, &jpg, 13, 7, 4, rgba.data(), 90), 0);
    for (const auto& [bytes, kind] : {std::pair{png, ImageFileKind::png}, std::pair{jpg, ImageFileKind::jpeg}}) {
        ImageHeader h;
        EXPECT_EQ(image_header_fault(bytes.data(), bytes.size(), kind, 256, 256, &h), "") << image_file_kind_name(kind);
        EXPECT_EQ(h.width, 13u);
        EXPECT_EQ(h.height, 7u);
    }
}

} // namespace
