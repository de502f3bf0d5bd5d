// Stored-deflate PNG writer. The IDAT length is known in advance, so the
// file streams through a small staging buffer: no copy of the picture.
#include "gpu/png_write.h"

#include <string.h>

#include <vector>

#include "core/crc32.h"

namespace {

// Computes the exact size of a PNG first, then writes it front to back without seeking.
// png_write_image sends each row through RawWriter, which cuts the stream into stored blocks and
// sums the Adler-32; Out adds the chunk CRC and hands full stages to the sink. The IDAT length
// goes out before its data, so idat_size must agree byte for byte with what RawWriter emits. Once
// the sink fails, Out::ok stays false and nothing more is sent.
constexpr uint32_t kBlockMax = 65535;
constexpr uint64_t kChunkMax = 0x7FFFFFFFu;
constexpr size_t kStage = 1u << 16;

// Each row gains one filter byte: 2x2 RGB gives 2 * (6 + 1) = 14.
uint64_t raw_size(uint32_t width, uint32_t height, int channels)
{
    return (uint64_t)height * ((uint64_t)width * (uint64_t)channels + 1);
}

// Two zlib header bytes, five per block header, the raw bytes and four of Adler-32: 14 raw bytes
// make 25. The block count rounds up, so 65536 raw bytes need two.
uint64_t idat_size(uint64_t raw)
{
    uint64_t blocks = raw == 0 ? 1 : (raw + kBlockMax - 1) / kBlockMax;
    return 2 + blocks * 5 + raw + 4;
}

void put_be32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Collects bytes for the sink; keeps the running CRC of the open chunk.
struct Out {
    PngSink sink;
    void* ctx;
    std::vector<uint8_t> buf;
    uint32_t crc = 0xFFFFFFFFu;
    bool ok = true;

    void flush()
    {
        // The buffer is emptied on failure too, but ok keeps the sink from being called again.
        if (ok && !buf.empty() && !sink(ctx, buf.data(), buf.size())) ok = false;
        buf.clear();
    }
    void bytes(const void* p, size_t n, bool in_crc)
    {
        if (in_crc) crc = crc32_update(crc, p, n);
        const uint8_t* b = (const uint8_t*)p;
        while (n > 0 && ok) {
            // The buffer never grows past kStage, so the reserve in png_write_image covers every
            // insert.
            size_t take = kStage - buf.size();
            if (take > n) take = n;
            buf.insert(buf.end(), b, b + take);
            b += take;
            n -= take;
            if (buf.size() == kStage) flush();
        }
    }
    void be32(uint32_t v, bool in_crc)
    {
        uint8_t b[4];
        put_be32(b, v);
        bytes(b, 4, in_crc);
    }
    // The CRC restarts after the length, since PNG counts only the type and the data in it.
    void chunk_begin(uint32_t len, const char* type)
    {
        be32(len, false);
        crc = 0xFFFFFFFFu;
        bytes(type, 4, true);
    }
    void chunk_end() { be32(~crc, false); }
};

// Adler-32 with the sums reduced every 5552 bytes, the longest run that
// cannot overflow 32 bits.
struct Adler {
    uint32_t a = 1, b = 0;
    void update(const uint8_t* p, size_t n)
    {
        while (n > 0) {
            size_t run = n < 5552 ? n : 5552;
            n -= run;
            while (run--) {
                a += *p++;
                b += a;
            }
            a %= 65521;
            b %= 65521;
        }
    }
};

// Walks the raw stream (filter byte 0, then the row) in stored blocks.
struct RawWriter {
    Out& out;
    Adler adler;
    // Must start at raw_size, because block_header derives the final-block flag from it.
    uint64_t left;       // raw bytes still to come
    uint32_t block_left = 0;

    void block_header()
    {
        // With 70000 bytes left, the first header says 65535 and not final, the next 4465 and
        // final. The length is little-endian, followed by its complement.
        uint32_t len = left < kBlockMax ? (uint32_t)left : kBlockMax;
        uint8_t h[5] = {(uint8_t)(left <= kBlockMax ? 1 : 0), (uint8_t)len, (uint8_t)(len >> 8),
                        (uint8_t)~len, (uint8_t)(~len >> 8)};
        out.bytes(h, 5, true);
        block_left = len;
    }
    void raw(const uint8_t* p, size_t n)
    {
        adler.update(p, n);
        while (n > 0 && out.ok) {
            // A header is written only when the last block is used up, so blocks run across row
            // ends.
            if (block_left == 0) block_header();
            size_t take = n < block_left ? n : block_left;
            out.bytes(p, take, true);
            p += take;
            n -= take;
            block_left -= (uint32_t)take;
            left -= take;
        }
    }
};

int file_sink(void* ctx, const void* data, size_t len)
{
    return fwrite(data, 1, len, (FILE*)ctx) == len ? 1 : 0;
}

} // namespace

uint64_t png_file_size(uint32_t width, uint32_t height, int channels)
{
    if (width == 0 || height == 0 || (channels != 3 && channels != 4)) return 0;
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return 0;
    uint64_t idat = idat_size(raw_size(width, height, channels));
    if (idat > kChunkMax) return 0;
    // Signature, IHDR, IDAT with its 12 bytes of framing, and an empty IEND: 2x2 RGB comes to 8 +
    // 25 + 37 + 12 = 82.
    return 8 + (12 + 13) + (12 + idat) + 12;
}

int png_write_image(PngSink sink, void* ctx, const uint8_t* pixels, uint32_t width, uint32_t height, int channels)
{
    // Refused before the sink receives a byte.
    if (!sink || !pixels || png_file_size(width, height, channels) == 0) return 0;
    Out out{sink, ctx, {}};
    try {
        out.buf.reserve(kStage);
    } catch (...) {
        return 0;
    }
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.bytes(kSignature, 8, false);

    uint8_t ihdr[13];
    put_be32(ihdr, width);
    put_be32(ihdr + 4, height);
    ihdr[8] = 8;
    // PNG colour type 6 is RGBA, 2 is RGB.
    ihdr[9] = channels == 4 ? 6 : 2;
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    out.chunk_begin(13, "IHDR");
    out.bytes(ihdr, 13, true);
    out.chunk_end();

    uint64_t raw = raw_size(width, height, channels);
    out.chunk_begin((uint32_t)idat_size(raw), "IDAT");
    static const uint8_t kZlib[2] = {0x78, 0x01};
    out.bytes(kZlib, 2, true);
    RawWriter rw{out, {}, raw};
    size_t row = (size_t)width * (size_t)channels;
    static const uint8_t kFilterNone = 0;
    for (uint32_t y = 0; y < height && out.ok; ++y) {
        rw.raw(&kFilterNone, 1);
        rw.raw(pixels + (size_t)y * row, row);
    }
    // The Adler-32 covers the raw bytes without block headers, yet is itself part of the chunk's
    // CRC.
    out.be32((rw.adler.b << 16) | rw.adler.a, true);
    out.chunk_end();

    out.chunk_begin(0, "IEND");
    out.chunk_end();
    // Sends the remainder that never filled a stage; ok is final only after this.
    out.flush();
    return out.ok ? 1 : 0;
}

int png_write_channels(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height)
{
    if (!file) return 0;
    return png_write_image(file_sink, file, pixels, width, height, 3);
}
