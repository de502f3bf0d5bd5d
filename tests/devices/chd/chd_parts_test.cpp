// The pieces under the CHD reader: the map's Huffman tables, the CD sector
// parity rebuilt for stripped sectors, the CRC-16 and the share of stripped
// parity in it, and the CD track metadata rules.
#include <string.h>

#include <gtest/gtest.h>

#include "devices/disc/cd_sector_ecc.h"
#include "devices/chd/chd_cd.h"
#include "devices/chd/chd_fixture.h"
#include "devices/chd/chd_huffman.h"
#include "devices/chd/chd_internal.h"

namespace {

using namespace chdtest;

// Checks the building blocks under the CHD reader without running chdman. Input is made in memory:
// bit fields for the Huffman decoder, generated sectors for the parity and CRC, and small
// uncompressed images for the track table. Parity and CRC results are held against slow reference
// code written here. The image tests go through build_image, chd_open_memory and then
// chd_cd_read_toc or chd_read, and keep the Built object alive until chd_close.
Bytes pack_bits(const std::vector<std::pair<uint32_t, int>>& fields)
{
    BitWriter w;
    for (auto [v, n] : fields) w.put(v, n);
    return w.bytes;
}

TEST(ChdHuffman, RunLengthTableAndLongestCodesFirst)
{
    // 16 symbols of at most 8 bits, 4-bit fields: symbol 0 has length 1
    // (escaped as 1 1), symbols 1 and 2 length 2, then 13 zeros as a run
    // (1, length 0, 13 - 3). Longest first: 1 = 00, 2 = 01, 0 = 1.
    const Bytes bits = pack_bits({{1, 4}, {1, 4}, {2, 4}, {2, 4}, {1, 4}, {0, 4}, {10, 4},
                                  {1, 1}, {0, 2}, {1, 2}, {1, 1}});
    // One reader serves table and codes, so the import has to stop exactly after its seven 4-bit
    // fields, at bit 28, where the codes 1, 00, 01, 1 begin.
    ChdBits in;
    chd_bits_init(&in, bits.data(), bits.size());
    ChdHuffman huff;
    ASSERT_EQ(chd_huffman_import_rle(&huff, &in, 16, 8), 1);
    EXPECT_EQ(chd_huffman_decode(&huff, &in), 0);
    EXPECT_EQ(chd_huffman_decode(&huff, &in), 1);
    EXPECT_EQ(chd_huffman_decode(&huff, &in), 2);
    EXPECT_EQ(chd_huffman_decode(&huff, &in), 0);
    // Table and codes take 28 + 6 = 34 bits, padded to 5 bytes. A decoder that looks 8 bits ahead
    // sees past the end at the last code, bit 33; that alone must not count as overflow.
    EXPECT_FALSE(in.overflow);
}

TEST(ChdHuffman, DamagedTablesAreRefused)
{
    // The over-full, odd and length-9 tables describe exactly 16 symbols, for example 3 codes and
    // a run of 10 + 3 = 13 zeros, so a wrong symbol count cannot be why they are refused.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        // three codes of length 1
        {"over-full", pack_bits({{1, 4}, {1, 4}, {1, 4}, {1, 4}, {1, 4}, {1, 4}, {1, 4}, {0, 4}, {10, 4}})},
        // lengths 2, 2, 2: an odd count at one length
        {"odd", pack_bits({{2, 4}, {2, 4}, {2, 4}, {1, 4}, {0, 4}, {10, 4}})},
        // a run of 18 more than the 16 symbols hold
        {"long run", pack_bits({{1, 4}, {2, 4}, {15, 4}})},
        {"length above the maximum", pack_bits({{9, 4}, {9, 4}, {1, 4}, {0, 4}, {11, 4}})},
        {"cut short", pack_bits({{2, 4}, {2, 4}})},
    };
    for (const auto& [name, bits] : cases) {
        ChdBits in;
        chd_bits_init(&in, bits.data(), bits.size());
        ChdHuffman huff;
        EXPECT_EQ(chd_huffman_import_rle(&huff, &in, 16, 8), 0) << name;
    }
}

// GF(2^8) with x^8+x^4+x^3+x^2+1, by shift and add.
uint8_t gf_mul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    for (; b; b >>= 1) {
        if (b & 1) r ^= a;
        // A bit shifted out at the top stands for x^8 and is replaced by the lower terms, 0x1D;
        // the cast drops the bit itself. So gf_mul(0x80, 2) is 0x1D.
        a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1D : 0));
    }
    return r;
}

// Every P and Q vector of the sector is a code word: sum v_i = 0 and
// sum a^(n-1-i) v_i = 0, with the vectors of the CD-ROM standard.
void expect_code_words(Bytes s)
{
    // Mode 2 parity is computed with the four header bytes taken as zero. `s` is a copy, so
    // clearing them leaves the caller's sector as it was.
    if (s[15] == 2) memset(&s[12], 0, 4);
    auto check = [](const std::vector<uint8_t>& v, const char* what, unsigned index) {
        uint8_t sum = 0, weighted = 0;
        for (uint8_t x : v) {
            sum ^= x;
            // Horner's rule: each step multiplies what came before by a = 2, so the last byte ends
            // with weight 1 and the first of n with a^(n-1).
            weighted = uint8_t(gf_mul(weighted, 2) ^ x);
        }
        EXPECT_EQ(sum, 0) << what << " " << index;
        EXPECT_EQ(weighted, 0) << what << " " << index;
    };
    // The protected area is 16-bit words from byte 12 on; the low and the high bytes form two
    // separate codes.
    for (unsigned plane = 0; plane < 2; ++plane) {
        for (unsigned np = 0; np < 43; ++np) {  // 43 columns of 24 words and 2 parity words
            std::vector<uint8_t> v;
            // Rows 24 and 25 are the P parity itself: word 43 * 24 = 1032 lies at byte 12 + 2064 =
            // 2076, where the ECC begins.
            for (unsigned mp = 0; mp < 26; ++mp) v.push_back(s[12 + 2 * (43 * mp + np) + plane]);
            check(v, "P", np);
        }
        for (unsigned nq = 0; nq < 26; ++nq) {  // 26 diagonals of 43 words and 2 parity words
            std::vector<uint8_t> v;
            // A diagonal steps 44 words and wraps at 26 * 43 = 1118, so it also runs through the P
            // words; Q is only right when computed after P. For nq = 1 it goes 43, 87, ... and at
            // mq = 25 wraps from 1143 to word 25.
            for (unsigned mq = 0; mq < 43; ++mq) v.push_back(s[12 + 2 * ((44 * mq + 43 * nq) % 1118) + plane]);
            v.push_back(s[12 + 2 * (1118 + nq) + plane]);
            v.push_back(s[12 + 2 * (1144 + nq) + plane]);
            check(v, "Q", nq);
        }
    }
}

TEST(CdSectorEcc, ParityFormsCodeWords)
{
    for (uint32_t seed : {1u, 77u, 4000u}) {
        SCOPED_TRACE(seed);
        expect_code_words(mode1_sector(seed, seed));
        expect_code_words(mode2_form1_sector(seed, seed));
    }
}

TEST(CdSectorEcc, Mode2HeaderDoesNotEnterTheParity)
{
    Bytes a = mode2_form1_sector(10, 5);
    Bytes b = a;
    b[12] ^= 0x11;  // another address, same data
    cd_sector_ecc_generate(b.data());
    EXPECT_EQ(memcmp(&a[CD_SECTOR_ECC_P_OFFSET], &b[CD_SECTOR_ECC_P_OFFSET], 2352 - CD_SECTOR_ECC_P_OFFSET), 0);
    // The Mode 1 half is the counter-check: there the header is covered, so a generator that left
    // it out for both modes would fail here.
    Bytes m = mode1_sector(10, 5);
    Bytes n = m;
    n[12] ^= 0x11;
    cd_sector_ecc_generate(n.data());
    EXPECT_NE(memcmp(&m[CD_SECTOR_ECC_P_OFFSET], &n[CD_SECTOR_ECC_P_OFFSET], 2352 - CD_SECTOR_ECC_P_OFFSET), 0);
}

// CRC-16 bit by bit, the definition the table and folding forms must meet.
uint16_t crc16_bitwise(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int b = 0; b < 8; ++b) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

TEST(ChdCrc, EveryLengthAndAHunk)
{
    // 0x29B1 is the well-known check value of this CRC for these nine digits; it ties the function
    // to something other than the reference loop above.
    EXPECT_EQ(chd_crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x29B1);
    Bytes data(8 * 2448 + 37);
    uint32_t x = 7;
    for (uint8_t& b : data) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    // short inputs, every remainder around the 16- and 64-byte steps, a whole hunk
    std::vector<size_t> sizes;
    for (size_t n = 0; n <= 200; ++n) sizes.push_back(n);
    sizes.insert(sizes.end(), {1023, 1024, 1025, 8 * 2448, data.size()});
    for (size_t n : sizes) ASSERT_EQ(chd_crc16(data.data(), n), crc16_bitwise(data.data(), n)) << n << " bytes";
}

// The CRC of a hunk whose stripped sectors keep their ECC zeroed, with the
// share of that ECC added, is the CRC of the hunk with the ECC rebuilt.
TEST(ChdCrc, ShareOfTheLeftOutEcc)
{
    Bytes hunk;
    for (uint32_t f = 0; f < 8; ++f) {
        // Frames 0, 3 and 6 are Mode 1, the others Mode 2, because the header enters the ECC of
        // one and not of the other.
        Bytes s = f % 3 == 0 ? mode1_sector(100 + f, f) : mode2_form1_sector(100 + f, f);
        s.resize(2448, uint8_t(f));  // subcode
        hunk.insert(hunk.end(), s.begin(), s.end());
    }
    const uint16_t whole = chd_crc16(hunk.data(), hunk.size());
    // Bit f stands for frame f: 0x5A leaves out the ECC of frames 1, 3, 4 and 6, two of each mode.
    // 0x00 must give a share of zero.
    for (uint8_t pending : {0x00, 0x01, 0x80, 0x5A, 0xFF}) {
        Bytes zeroed = hunk;
        for (uint32_t f = 0; f < 8; ++f)
            if (pending & (1u << f)) memset(&zeroed[f * 2448 + CD_SECTOR_ECC_P_OFFSET], 0, 276);
        // A CRC is linear under XOR, so zeroed bytes can be added afterwards as a separate term.
        // The share function has to work out the missing ECC from the zeroed hunk and allow for
        // the bytes that follow it.
        EXPECT_EQ(uint16_t(chd_crc16(zeroed.data(), zeroed.size()) ^ chd_cd_ecc_crc_share(zeroed.data(), 8, &pending)),
                  whole)
            << "pending " << int(pending);
    }
}

// ---------------------------------------------------------------------------
// Track metadata on a plain image of 8 hunks (64 frames).

Built image_with(const std::vector<std::pair<uint32_t, std::string>>& metadata)
{
    Image im;
    for (int i = 0; i < 8; ++i) {
        Hunk h;
        h.data.assign(im.hunkbytes, uint8_t(i));
        im.hunks.push_back(h);
    }
    im.metadata = metadata;
    return build_image(im);
}

TEST(ChdCdToc, OlderTagAndGapRules)
{
    const uint32_t v1 = CDROM_TRACK_METADATA_TAG, v2 = CDROM_TRACK_METADATA2_TAG;
    // What chd_cd_read_toc must report. chd_frame counts frames inside the CHD, the *_lba fields
    // are places on the disc; data_lba is where the stored frames begin, start_lba where the track
    // proper begins after its pregap.
    struct Track {
        uint32_t frames, pregap;
        bool stored;
        uint64_t chd_frame;
        uint32_t pregap_lba, start_lba, data_lba, postgap_lba;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, std::string>> metadata;
        std::vector<Track> tracks;
        uint32_t total;
    };
    // CHD frames are rounded up to a multiple of 4 per track, LBAs are not: after 10 frames track
    // 2 starts at CHD frame 12 but LBA 10. A stored pregap gives start 13 + 15 = 28 and end 13 +
    // 30 = 43. One not stored gives 13 + 5 = 18 for the pregap, 18 + 15 = 33 for the data and 63
    // for the end.
    const Case cases[] = {
        {"older tag: no gaps",
         {{v1, "TRACK:1 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:10"}, {v1, "TRACK:2 TYPE:AUDIO SUBTYPE:RW FRAMES:20"}},
         {{10, 0, false, 0, 0, 0, 0, 10}, {20, 0, false, 12, 10, 10, 10, 30}},
         30},
        {"stored pregap (V) is part of the frames",
         {{v2, cht2(1, "MODE2_RAW", 13)}, {v2, cht2(2, "AUDIO", 30, 15, "VAUDIO")}},
         {{13, 0, false, 0, 0, 0, 0, 13}, {30, 15, true, 16, 13, 28, 13, 43}},
         43},
        {"pregap not stored takes LBAs only, postgap follows the data",
         {{v2, cht2(1, "MODE1_RAW", 13, 0, "MODE1", 5)}, {v2, cht2(2, "AUDIO", 30, 15, "AUDIO")}},
         {{13, 0, false, 0, 0, 0, 0, 13}, {30, 15, false, 16, 18, 33, 33, 63}},
         63},
        {"a stored pregap longer than the track starts it at its end",
         {{v2, cht2(1, "AUDIO", 10, 20, "vaudio")}},
         {{10, 20, true, 0, 0, 10, 0, 10}},
         10},
    };
    for (const Case& k : cases) {
        Built b = image_with(k.metadata);
        chd_file* chd = nullptr;
        char err[256] = "";
        ASSERT_EQ(chd_open_memory(b.file.data(), b.file.size(), &chd, err, sizeof err), CHDERR_NONE) << err;
        ChdCdToc toc;
        ASSERT_TRUE(chd_cd_read_toc(chd, &toc, err, sizeof err)) << k.name << ": " << err;
        ASSERT_EQ(toc.count, int(k.tracks.size())) << k.name;
        for (size_t i = 0; i < k.tracks.size(); ++i) {
            const ChdCdTrack& t = toc.tracks[i];
            const Track& w = k.tracks[i];
            SCOPED_TRACE(std::string(k.name) + ", track " + std::to_string(i + 1));
            EXPECT_EQ(t.frames, w.frames);
            EXPECT_EQ(t.pregap, w.pregap);
            EXPECT_EQ(t.pregap_stored, w.stored);
            EXPECT_EQ(t.chd_frame, w.chd_frame);
            EXPECT_EQ(t.pregap_lba, w.pregap_lba);
            EXPECT_EQ(t.start_lba, w.start_lba);
            EXPECT_EQ(t.data_lba, w.data_lba);
            EXPECT_EQ(t.postgap_lba, w.postgap_lba);
        }
        EXPECT_EQ(toc.total_lbas, k.total) << k.name;
        chd_close(chd);
    }
}

TEST(ChdCdToc, BadMetadataIsRefusedWithAReason)
{
    const uint32_t v2 = CDROM_TRACK_METADATA2_TAG;
    // The third item is a piece of the error text. 61 frames put track 2 at CHD frame 64, the end
    // of the 64-frame image, so its 4 frames have no hunk.
    const std::vector<std::tuple<const char*, std::vector<std::pair<uint32_t, std::string>>, const char*>> cases = {
        {"none", {}, "no CD track metadata"},
        {"numbering gap", {{v2, cht2(1, "MODE1_RAW", 4)}, {v2, cht2(3, "AUDIO", 4)}}, "names track 3"},
        {"type letter case", {{v2, cht2(1, "mode1_raw", 4)}}, "unknown type \"mode1_raw\""},
        {"no frames", {{v2, cht2(1, "MODE1_RAW", 0)}}, "0 frames"},
        {"negative pregap", {{v2, "TRACK:1 TYPE:AUDIO SUBTYPE:NONE FRAMES:4 PREGAP:-3 PGTYPE:V PGSUB:NONE POSTGAP:0"}},
         "pregap of -3"},
        {"missing fields", {{v2, "TRACK:1 TYPE:AUDIO SUBTYPE:NONE FRAMES:4 PREGAP:0"}}, "cannot be read"},
        {"more frames than hunks", {{v2, cht2(1, "MODE1_RAW", 61)}, {v2, cht2(2, "AUDIO", 4)}}, "needs CHD frames"},
    };
    for (const auto& [name, metadata, says] : cases) {
        Built b = image_with(metadata);
        chd_file* chd = nullptr;
        char err[256] = "";
        ASSERT_EQ(chd_open_memory(b.file.data(), b.file.size(), &chd, err, sizeof err), CHDERR_NONE) << err;
        ChdCdToc toc;
        EXPECT_FALSE(chd_cd_read_toc(chd, &toc, err, sizeof err)) << name;
        EXPECT_NE(strstr(err, says), nullptr) << name << ": \"" << err << "\"";
        chd_close(chd);
    }
}

TEST(ChdPlainImage, HunksAndZeroHunks)
{
    Image im;
    for (int i = 0; i < 3; ++i) {
        Hunk h;
        h.data.assign(im.hunkbytes, uint8_t(0x40 + i));
        im.hunks.push_back(h);
    }
    im.hunks[1].kind = Hunk::Copy;  // a plain map has no copies: entry 0 reads as zeros
    im.metadata = {{CDROM_TRACK_METADATA2_TAG, cht2(1, "MODE1_RAW", 24)}};
    Built b = build_image(im);
    chd_file* chd = nullptr;
    char err[256] = "";
    ASSERT_EQ(chd_open_memory(b.file.data(), b.file.size(), &chd, err, sizeof err), CHDERR_NONE) << err;
    std::vector<uint8_t> hunk(im.hunkbytes);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(chd_read(chd, uint32_t(i), hunk.data(), err, sizeof err), CHDERR_NONE) << err;
        const uint8_t want = i == 1 ? 0 : uint8_t(0x40 + i);
        EXPECT_EQ(std::count(hunk.begin(), hunk.end(), want), long(hunk.size())) << i;
    }
    chd_close(chd);
    // One byte less cuts the last hunk. The open still succeeds; only reading hunk 2 finds the
    // data missing.
    b.file.resize(b.file.size() - 1);
    ASSERT_EQ(chd_open_memory(b.file.data(), b.file.size(), &chd, err, sizeof err), CHDERR_NONE) << err;
    EXPECT_EQ(chd_read(chd, 2, hunk.data(), err, sizeof err), CHDERR_READ_ERROR);
    EXPECT_NE(strstr(err, "past the end"), nullptr) << err;
    chd_close(chd);
}

}  // namespace
