// The v5 hunk map. Plain images keep one 32-bit entry per hunk (its file
// offset in hunks, 0 = a hunk of zeros). Compressed images keep a 16-byte
// head (coded length, first hunk offset, CRC-16 of the decoded map, field
// widths) and a bit stream: Huffman-coded entry kinds with run lengths, then
// per hunk its length and CRC, or the hunk it copies. The stream is decoded
// into 12-byte entries {kind, 24-bit length, 48-bit offset, 16-bit CRC}.
#include <string.h>

#include <memory>
#include <new>

#include "devices/chd/chd_huffman.h"
#include "devices/chd/chd_internal.h"

namespace {

// Fills from the last byte backwards and drops bits above the width: 0x1234 in three bytes is 00
// 12 34.
void put_be(uint8_t* p, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

chd_error load_plain_map(chd_file* chd, char* error, size_t error_len)
{
    const chd_header& h = chd->header;
    const uint64_t bytes = uint64_t(h.totalhunks) * 4;
    // Compared before the resize, so an oversized hunk count is refused instead of allocated. The
    // offset must lie within the file, or the unsigned subtraction wraps.
    if (bytes > chd->file_size - h.mapoffset)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The map of %u hunks needs %llu bytes, but the file ends %llu bytes after it starts.",
                        h.totalhunks, (unsigned long long)bytes, (unsigned long long)(chd->file_size - h.mapoffset));
    chd->map.resize(size_t(bytes));
    if (!chd_source_read(chd, h.mapoffset, chd->map.data(), size_t(bytes)))
        return chd_fail(error, error_len, CHDERR_READ_ERROR, "The hunk map cannot be read.");
    return CHDERR_NONE;
}

// Works in a fixed order: head, size limits, code table, all kinds, then all lengths and offsets,
// since the kinds of every hunk precede the first length in the bit stream. The CRC and the checks
// on single entries need the finished map and come last.
chd_error load_compressed_map(chd_file* chd, char* error, size_t error_len)
{
    const chd_header& h = chd->header;
    uint8_t head[16];
    if (!chd_source_read(chd, h.mapoffset, head, sizeof head))
        return chd_fail(error, error_len, CHDERR_INVALID_FILE, "The file ends inside the hunk map header.");
    const uint32_t coded_bytes = chd_be32(head);
    const uint64_t first_offset = chd_be48(head + 4);
    const uint16_t map_crc = chd_be16(head + 10);
    const int length_bits = head[12];
    const int self_bits = head[13];
    const int parent_bits = head[14];
    // Lengths go into 24-bit fields of the decoded entry, and the bit reader returns at most 32
    // bits.
    if (length_bits > 24 || self_bits > 32 || parent_bits > 32)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The hunk map header has impossible field widths (%d, %d, %d bits).", length_bits, self_bits,
                        parent_bits);
    // The head was read in full, so the file holds at least mapoffset + 16 bytes and the
    // subtraction cannot wrap.
    if (coded_bytes > chd->file_size - h.mapoffset - sizeof head)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The hunk map claims %u bytes, past the end of the %llu-byte file.", coded_bytes,
                        (unsigned long long)chd->file_size);
    // A run of kinds takes at least three 1-bit codes for at most 274 hunks,
    // so the coded size bounds how many hunks the map can describe.
    const uint64_t describable = (uint64_t(coded_bytes) * 8 / 3 + 1) * 274;
    // Stops a tiny file from making the map allocation below huge: 3 coded bytes allow (24 / 3 +
    // 1) * 274 = 2466 hunks.
    if (h.totalhunks > describable)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "A hunk map of %u bytes cannot describe the %u hunks the header claims.", coded_bytes,
                        h.totalhunks);

    std::vector<uint8_t> coded(coded_bytes);
    if (!chd_source_read(chd, h.mapoffset + sizeof head, coded.data(), coded_bytes))
        return chd_fail(error, error_len, CHDERR_READ_ERROR, "The hunk map cannot be read.");
    ChdBits bits;
    chd_bits_init(&bits, coded.data(), coded.size());
    // Kept on the heap because the lookup table alone takes 128 KiB.
    std::unique_ptr<ChdHuffman> huff(new (std::nothrow) ChdHuffman);
    if (!huff) return chd_fail(error, error_len, CHDERR_OUT_OF_MEMORY, "Out of memory.");
    // With 16 symbols, each one doubles as a 4-bit number, which the run lengths below rely on.
    if (!chd_huffman_import_rle(huff.get(), &bits, 16, 8))
        return chd_fail(error, error_len, CHDERR_INVALID_FILE, "The hunk map's code table is damaged.");

    const uint32_t hunks = h.totalhunks;
    chd->map.assign(size_t(hunks) * CHD_MAP_ENTRY_BYTES, 0);
    uint8_t* map = chd->map.data();

    // Pass 1: the kind of each hunk, with runs of the previous kind.
    uint8_t last = 0;
    // Counts the hunks still to be filled after the current one. A run that goes past the last
    // hunk is simply cut off by the loop.
    uint32_t repeat = 0;
    for (uint32_t i = 0; i < hunks; ++i) {
        if (repeat) {
            map[size_t(i) * CHD_MAP_ENTRY_BYTES] = last;
            --repeat;
            continue;
        }
        int v = chd_huffman_decode(huff.get(), &bits);
        // The run covers this hunk too: symbol 7 followed by 4 gives `last` to this hunk and the
        // next six. A run before any kind was read repeats kind 0.
        if (v == CHD_COMP_RLE_SMALL) {
            int n = chd_huffman_decode(huff.get(), &bits);
            if (n < 0) v = -1;
            repeat = 2 + uint32_t(n);
        } else if (v == CHD_COMP_RLE_LARGE) {
            int hi = chd_huffman_decode(huff.get(), &bits);
            int lo = chd_huffman_decode(huff.get(), &bits);
            if (hi < 0 || lo < 0) v = -1;
            // At most 18 + 15 * 16 + 15 = 273 repeats, which with this hunk makes the 274 used in
            // the bound above.
            repeat = 2 + 16 + (uint32_t(hi) << 4) + uint32_t(lo);
        } else if (v >= 0) {
            last = uint8_t(v);
        }
        // Tested before `repeat` is used, since a failed symbol of -1 leaves a meaningless count
        // in it. Overflow needs its own test because the zero bits past the end may form a valid
        // code.
        if (v < 0 || bits.overflow)
            return chd_fail(error, error_len, CHDERR_INVALID_FILE, "The hunk map ends or breaks at hunk %u.", i);
        map[size_t(i) * CHD_MAP_ENTRY_BYTES] = last;
    }

    // Pass 2: lengths, offsets and CRCs.
    uint64_t offset = first_offset;
    uint64_t last_self = 0;
    uint64_t last_parent = 0;
    // The stream holds no offsets for stored hunks; they follow from the lengths. With a first
    // offset of 1000 and lengths 300 and 200, the hunks lie at 1000 and 1300, and the next stored
    // one at 1500. Copies take no room and leave `offset` alone.
    for (uint32_t i = 0; i < hunks; ++i) {
        uint8_t* e = map + size_t(i) * CHD_MAP_ENTRY_BYTES;
        uint64_t length = 0, where = 0;
        uint16_t crc = 0;
        switch (e[0]) {
        case 0: case 1: case 2: case 3:
            where = offset;
            length = chd_bits_read(&bits, length_bits);
            offset += length;
            crc = uint16_t(chd_bits_read(&bits, 16));
            break;
        case CHD_COMP_NONE:
            where = offset;
            // An uncompressed hunk has its CRC in the stream but no length, which is always the
            // full hunk size.
            length = h.hunkbytes;
            offset += length;
            crc = uint16_t(chd_bits_read(&bits, 16));
            break;
        // Here `where` is a hunk number, not a file offset, and length and CRC stay 0.
        case CHD_COMP_SELF:
            where = last_self = chd_bits_read(&bits, self_bits);
            break;
        case CHD_COMP_PARENT:
            where = last_parent = chd_bits_read(&bits, parent_bits);
            break;
        case CHD_COMP_SELF_1:
            // Continues a run of copies: after a copy of hunk 40, SELF_1 means 41 and a following
            // SELF_0 means 41 again. Both shorthands are stored as plain SELF, so the map keeps
            // one kind for copies.
            ++last_self;
            [[fallthrough]];
        case CHD_COMP_SELF_0:
            e[0] = CHD_COMP_SELF;
            where = last_self;
            break;
        case CHD_COMP_PARENT_SELF:
            // Parent positions count units, not hunks: with 19584-byte hunks of 2448-byte units,
            // hunk 5 sits at unit 40. The header's unit size must not be zero here.
            e[0] = CHD_COMP_PARENT;
            where = last_parent = uint64_t(i) * h.hunkbytes / h.unitbytes;
            break;
        case CHD_COMP_PARENT_1:
            // Moves on by one hunk's worth of units.
            last_parent += h.hunkbytes / h.unitbytes;
            [[fallthrough]];
        case CHD_COMP_PARENT_0:
            e[0] = CHD_COMP_PARENT;
            where = last_parent;
            break;
        default:
            // Only 14 and 15 get here, as pass 1 never stores the two run symbols.
            return chd_fail(error, error_len, CHDERR_INVALID_FILE, "Hunk %u has the unknown map kind %u.", i, e[0]);
        }
        if (bits.overflow)
            return chd_fail(error, error_len, CHDERR_INVALID_FILE, "The hunk map ends early at hunk %u.", i);
        put_be(e + 1, length, 3);
        put_be(e + 4, where, 6);
        put_be(e + 10, crc, 2);
    }
    // Covers the decoded entries, with shorthand kinds already rewritten and unused fields zero,
    // so it has to wait for pass 2. Any change to the entry layout breaks the match.
    const uint16_t actual = chd_crc16(map, chd->map.size());
    if (actual != map_crc)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The hunk map fails its CRC check (stored %04X, map gives %04X).", map_crc, actual);

    // Checked once here so that reads never meet them.
    for (uint32_t i = 0; i < hunks; ++i) {
        const uint8_t* e = map + size_t(i) * CHD_MAP_ENTRY_BYTES;
        if (e[0] == CHD_COMP_PARENT)
            return chd_fail(error, error_len, CHDERR_REQUIRES_PARENT,
                            "Hunk %u comes from a parent image, which is not supported.", i);
        // Requiring a strictly lower number rules out self-reference and loops: a chain of copies
        // goes down at each step and must end at a stored hunk.
        if (e[0] == CHD_COMP_SELF && chd_be48(e + 4) >= i)
            return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                            "Hunk %u claims to copy hunk %llu, which does not come before it.", i,
                            (unsigned long long)chd_be48(e + 4));
        // The kind is compared first because it then indexes the header's four codec slots.
        if (e[0] <= CHD_COMP_TYPE3 && h.compression[e[0]] == CHD_CODEC_NONE)
            return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                            "Hunk %u names codec slot %u, which the header leaves empty.", i, e[0]);
    }
    return CHDERR_NONE;
}

}  // namespace

// After a failure chd->map may be partly filled, so it is usable only when this returns
// CHDERR_NONE.
chd_error chd_map_load(chd_file* chd, char* error, size_t error_len)
{
    return chd->compressed ? load_compressed_map(chd, error, error_len) : load_plain_map(chd, error, error_len);
}
