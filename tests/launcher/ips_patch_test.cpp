// The IPS, IPS32 and BPS appliers on fixtures from the tiny encoder: the
// published behaviours, then every way a patch may be refused, each built
// with valid checksums so that only the fault under test can refuse it.
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/ips_patch.h"
#include "launcher/patch_encoder.h"

namespace {

using patchenc::Bps;
using patchenc::Bytes;
using patchenc::Ips;

struct Applied {
    bool ok = false;
    Bytes image;
};

Applied patched(const Bytes& source, const Bytes& patch)
{
    uint8_t* out = nullptr;
    size_t size = 0;
    Applied r;
    r.ok = rom_patch_apply(source.data(), source.size(), patch.data(), patch.size(), &out, &size) != 0;
    if (r.ok) {
        EXPECT_NE(out, nullptr);
        r.image.assign(out, out + size);
    } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(size, 0u);
    }
    free(out);
    return r;
}

Bytes counting(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t(i * 7 + 1);
    return b;
}

TEST(IpsPatch, EmptyPatchCopiesTheSource)
{
    const Bytes src = counting(16);
    const Applied r = patched(src, Ips().done());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image, src);
}

TEST(IpsPatch, RecordPastTheEndZeroFillsTheGap)
{
    const Applied r = patched(counting(16), Ips().data(0x20, {1, 2, 3, 4}).done());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.image.size(), 36u);
    EXPECT_EQ(Bytes(r.image.begin(), r.image.begin() + 16), counting(16));
    EXPECT_EQ(Bytes(r.image.begin() + 16, r.image.begin() + 32), Bytes(16, 0));
    EXPECT_EQ(Bytes(r.image.begin() + 32, r.image.end()), (Bytes{1, 2, 3, 4}));
}

TEST(IpsPatch, RunRecordAndDataRecordsLandInPlace)
{
    Bytes want = counting(16);
    want[4] = want[5] = want[6] = 0xAA;
    want[10] = 0x55;
    const Applied r = patched(counting(16), Ips().run(4, 3, 0xAA).data(10, {0x55}).done());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image, want);
}

TEST(IpsPatch, EmptySourceGrowsFromNothing)
{
    // far enough to need several doublings of the first 4096 bytes of room
    const Applied r = patched({}, Ips().data(20000, {9}).done());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.image.size(), 20001u);
    EXPECT_EQ(r.image[19999], 0);
    EXPECT_EQ(r.image[20000], 9);
}

TEST(IpsPatch, Ips32ReadsFourByteOffsetsAndEndsAtEeof)
{
    // 00 01 00 02 as a 3-byte offset would be 0x000100 with a length of 2 << 8
    Bytes patch = Ips(true).data(0x00010002, {0xEE}).done();
    const Applied r = patched(counting(8), patch);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.image.size(), 0x10003u);
    EXPECT_EQ(r.image[0x10002], 0xEE);
    // "EOF" is no terminator of IPS32: it reads as an offset, and the
    // record it starts runs past the patch
    Bytes ips_eof = Ips(true).done();
    ips_eof.resize(5);
    for (char c : std::string("EOF")) ips_eof.push_back(uint8_t(c));
    ips_eof.push_back(0);
    EXPECT_FALSE(patched(counting(8), ips_eof).ok);
}

TEST(IpsPatch, EndsAndDamage)
{
    const Bytes src = counting(16);
    Bytes trailing = Ips().data(0, {0x42}).done();
    trailing.insert(trailing.end(), {0, 0, 1, 0, 5, 1, 2});  // after "EOF": ignored
    Bytes unterminated = Ips().data(1, {0x42}).out;
    unterminated.insert(unterminated.end(), {0, 0});  // fewer bytes than an offset
    Bytes cut_data = Ips().data(0, {1, 2, 3, 4}).out;
    cut_data.pop_back();
    Bytes cut_run = Ips().run(0, 3, 0xAA).out;
    cut_run.pop_back();
    Bytes cut_size = Ips().out;
    cut_size.insert(cut_size.end(), {0, 0, 1, 0});

    struct Case {
        const char* what;
        Bytes patch;
        bool ok;
    } cases[] = {
        {"bytes after the terminator", trailing, true},
        {"no terminator, a short tail", unterminated, true},
        {"data record cut short", cut_data, false},
        {"run record cut short", cut_run, false},
        {"record size cut short", cut_size, false},
        {"three bytes", patchenc::bytes("PAT"), false},
        {"seven bytes", patchenc::bytes("PATCHEO"), false},
        {"IPS32 of eight bytes", patchenc::bytes("IPS32EEO"), false},
        {"unknown magic", patchenc::bytes("PATCXEOF"), false},
    };
    for (const Case& c : cases) {
        const Applied r = patched(src, c.patch);
        EXPECT_EQ(r.ok, c.ok) << c.what;
    }
    EXPECT_EQ(patched(src, trailing).image[0], 0x42);
    EXPECT_EQ(patched(src, unterminated).image[1], 0x42);
}

TEST(IpsPatch, MissingArgumentsFail)
{
    const Bytes patch = Ips().done();
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(ips_apply(nullptr, 4, patch.data(), patch.size(), &out, &size), 0);
    EXPECT_EQ(ips_apply(nullptr, 0, nullptr, 0, &out, &size), 0);
    EXPECT_EQ(ips_apply(nullptr, 0, patch.data(), patch.size(), nullptr, &size), 0);
    ASSERT_EQ(ips_apply(nullptr, 0, patch.data(), patch.size(), &out, &size), 1);
    EXPECT_EQ(size, 0u);
    free(out);
}

TEST(IpsPatch, OffsetsBeyondTheImageLimitAreRefused)
{
    EXPECT_FALSE(patched(counting(4), Ips(true).data(0xFFFFFFF0u, {1}).done()).ok);
}

TEST(RomPatchFormat, MagicDecidesTheApplier)
{
    struct Case {
        const char* text;
        int format;
    } cases[] = {{"PATCH", 1}, {"IPS32", 2}, {"BPS1", 3}, {"BPS1x", 3}, {"PATC", 0}, {"BPS", 0}, {"UPS1", 0}};
    for (const Case& c : cases) {
        const Bytes b = patchenc::bytes(c.text);
        EXPECT_EQ(ips_detect_format(b.data(), b.size()), c.format) << c.text;
    }
}

// A source of 64 bytes and a target built from every action kind.
struct BpsFixture {
    Bytes source = counting(64);
    Bytes target;
    Bps bps{source, 0};
    BpsFixture()
    {
        target.insert(target.end(), source.begin(), source.begin() + 8);   // source read 8
        target.insert(target.end(), {0xDE, 0xAD, 0xBE});                    // target read 3
        target.insert(target.end(), source.begin() + 40, source.begin() + 44);  // source copy from 40
        for (int i = 0; i < 6; i++) target.push_back(target[12 + i % 3]);  // target copy, overlapping
        target.insert(target.end(), source.begin() + 30, source.begin() + 32);  // source copy back to 30
        bps = Bps(source, target.size(), "<meta/>");
        bps.source_read(8).target_read({0xDE, 0xAD, 0xBE}).source_copy(4, 40).target_copy(6, 12).source_copy(2, -14);
    }
};

TEST(BpsPatch, EveryActionKindBuildsTheTarget)
{
    BpsFixture f;
    const Applied r = patched(f.source, f.bps.done(f.target));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image, f.target);
}

TEST(BpsPatch, ChecksumsAndSizesAreChecked)
{
    BpsFixture f;
    const Bytes good = f.bps.done(f.target);
    Bytes other_source = f.source;
    other_source[63] ^= 1;
    Bytes last_byte = good;
    last_byte.back() ^= 0x80;
    Bytes target_crc = f.bps.body;
    Bps::le32(target_crc, crc32_compute(f.source.data(), f.source.size()));
    Bps::le32(target_crc, crc32_compute(f.target.data(), f.target.size()) ^ 1);
    Bps::le32(target_crc, crc32_compute(target_crc.data(), target_crc.size()));
    Bytes eighteen = patchenc::bytes("BPS1");
    eighteen.resize(18, 0x80);

    EXPECT_FALSE(patched(other_source, good).ok) << "source CRC";
    EXPECT_FALSE(patched(f.source, last_byte).ok) << "patch CRC";
    EXPECT_FALSE(patched(f.source, target_crc).ok) << "target CRC";
    EXPECT_FALSE(patched(f.source, eighteen).ok) << "18 bytes";
    Bps sized(f.source, 4);
    sized.source_read(4);
    const Bytes first4(f.source.begin(), f.source.begin() + 4);
    EXPECT_TRUE(patched(f.source, sized.done(first4)).ok);
    sized.body[4] = 0x80 | 63;  // the size number, one short of the real source
    EXPECT_FALSE(patched(f.source, sized.done(first4)).ok) << "declared source size";
}

TEST(BpsPatch, ActionsThatLeaveTheirBoundsAreRefused)
{
    const Bytes src = counting(16);
    const Bytes t4(4, 0);
    struct Case {
        const char* what;
        Bytes patch;
    };
    std::vector<Case> cases;
    cases.push_back({"source read past the source", Bps(src, 20).source_read(20).done(Bytes(20, 0))});
    cases.push_back({"source copy before the source", Bps(src, 4).source_copy(4, -1).done(t4)});
    cases.push_back({"source copy past the source", Bps(src, 4).source_copy(4, 14).done(t4)});
    cases.push_back({"target copy of unwritten bytes", Bps(src, 4).target_read({1}).target_copy(3, 1).done({1, 0, 0, 0})});
    cases.push_back({"write past the target", Bps(src, 4).source_read(5).done(t4)});
    cases.push_back({"action after a full target", Bps(src, 4).source_read(4).source_read(1).done(t4)});
    cases.push_back({"actions end before the target is full", Bps(src, 4).source_read(2).done(t4)});
    cases.push_back({"actions on an empty target", Bps(src, 0).source_read(1).done({})});
    {
        Bps meta(src, 4);
        meta.body.resize(6);  // header numbers of 16 and 4, then a metadata length beyond the patch
        meta.number(1000);
        cases.push_back({"metadata past the footer", meta.done(t4)});
    }
    {
        Bps wide(src, 4);
        wide.body.resize(4);
        wide.body.insert(wide.body.end(), 11, 0x00);  // an 11-byte number
        wide.body.push_back(0x80);
        cases.push_back({"number of 11 bytes", wide.done(t4)});
    }
    {
        Bps over(src, 4);
        over.body.resize(4);
        over.body.insert(over.body.end(), 9, 0x7F);  // 2^63 and more in ten bytes
        over.body.push_back(0xFF);
        cases.push_back({"number that overflows", over.done(t4)});
    }
    for (const Case& c : cases) EXPECT_FALSE(patched(src, c.patch).ok) << c.what;

    const Applied empty = patched(src, Bps(src, 0).done({}));
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.image.empty());
}

TEST(BpsPatch, DeclaredTargetBeyondTheImageLimitIsRefused)
{
    const Bytes src = counting(4);
    EXPECT_FALSE(patched(src, Bps(src, ROM_PATCH_MAX_OUTPUT + 1).source_read(4).done(src)).ok);
}

}  // namespace
