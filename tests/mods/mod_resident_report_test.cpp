// The resident cache's event ring, its two JSON reports (texts kept here
// whole) and the guest range check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/diag_sink.h"
#include "core/psx_sha256.h"
#include "mods/mod_resident_cache.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

using namespace KelvaniteV4;

namespace {

// Fills the process-wide event ring and pack records directly, then compares the JSON made from
// them, and checks hashes over guest RAM. Ring events and their running total outlive a test, so
// the ring tests read the total first, count from it, and stamp their events with frame numbers of
// their own through s_frame_count. The report window then picks out those frames.
std::string events(uint64_t lo, uint64_t hi, uint32_t most)
{
    // 4 MiB leaves 512 bytes for each of 8192 entries, so a full ring fits. The string returned
    // ends at the report's zero byte.
    std::vector<char> buf(1 << 22);
    EXPECT_EQ(psx_resident_events_json(buf.data(), uint32_t(buf.size()), lo, hi, most), 1);
    return buf.data();
}

std::string total_of(const std::string& report)
{
    // The 8 skips the key itself, quotes and colon included; the number runs up to the next comma.
    const size_t at = report.find("\"total\":") + 8;
    return report.substr(at, report.find(',', at) - at);
}

TEST(ResidentReport, EventsReportShowsTheNewestMatchingOldestFirst)
{
    s_frame_count = 900001;
    // The total counts events outside the asked window too, so this narrow request is enough. It
    // is also the seq the next event will get.
    const uint64_t base = std::stoull(total_of(events(0, 0, 1)));
    const uint64_t cycle = psx_get_cycle_count();
    // The call hands back the served value unchanged, here 5, while the report reduces it to 0 or
    // 1. A null op and an empty one are both shown as "?".
    EXPECT_EQ(psx_resident_record(nullptr, -1, 10, 2048, 5), 5u);
    s_frame_count = 900002;
    EXPECT_EQ(psx_resident_record("", 3, 11, 4096, 0), 0u);
    EXPECT_EQ(psx_resident_record("read", 4, 12, 1, 1), 1u);
    const std::string c = std::to_string(psx_get_cycle_count());
    // The expected text below uses one cycle value for both entries, which holds only while the
    // clock stands still between the records.
    ASSERT_EQ(std::to_string(cycle), c) << "the guest clock moved";
    const std::string t = std::to_string(base + 3);
    // All three events lie in the window, but the limit of 2 drops the oldest, seq base, and
    // leaves base + 1 and base + 2 in rising order.
    EXPECT_EQ(events(900001, 900002, 2),
              "{\"total\":" + t + ",\"capacity\":8192,\"entries\":[{\"seq\":" + std::to_string(base + 1) +
                  ",\"frame\":900002,\"cycle\":" + c +
                  ",\"op\":\"?\",\"file\":3,\"lba\":11,\"bytes\":4096,\"served\":0},{\"seq\":" +
                  std::to_string(base + 2) + ",\"frame\":900002,\"cycle\":" + c +
                  ",\"op\":\"read\",\"file\":4,\"lba\":12,\"bytes\":1,\"served\":1}]}");
    EXPECT_NE(events(900001, 900001, 10).find("\"op\":\"?\",\"file\":-1,\"lba\":10,\"bytes\":2048,\"served\":1}]}"),
              std::string::npos);
    // A window whose low end is above its high end, and a limit of 0, both give an empty list with
    // the total intact.
    for (auto [lo, hi, most] : {std::tuple<uint64_t, uint64_t, uint32_t>{900002, 900001, 10}, {0, ~0ull, 0}})
        EXPECT_EQ(events(lo, hi, most), "{\"total\":" + t + ",\"capacity\":8192,\"entries\":[]}");
}

TEST(ResidentReport, TheRingHolds8192)
{
    s_frame_count = 700000;
    const uint64_t base = std::stoull(total_of(events(0, 0, 1)));
    // One event more than the ring holds, on frames 700000 to 708192, pushes out everything older,
    // including this loop's own first event.
    for (int i = 0; i < 8193; ++i) {
        s_frame_count = 700000 + uint64_t(i);
        psx_resident_record("ring", i, 0, 0, 1);
    }
    // The limit of 9000 is above the capacity, so the ring alone decides how many entries come
    // back.
    const std::string all = events(700000, 700000 + 8192, 9000);
    EXPECT_EQ(total_of(all), std::to_string(base + 8193));
    EXPECT_EQ(all.find("\"frame\":700000,"), std::string::npos) << "the first event is gone";
    EXPECT_NE(all.find("\"frame\":700001,"), std::string::npos);
    size_t n = 0;
    for (size_t at = all.find("\"seq\""); at != std::string::npos; at = all.find("\"seq\"", at + 1))
        ++n;
    EXPECT_EQ(n, 8192u);
}

TEST(ResidentReport, StatusReportTextAndBufferSize)
{
    std::vector<ResidentPackRec>& records = resident_records();
    records.clear();
    char small[8];
    // Size 3 is the exact fit: two brackets and the zero byte.
    ASSERT_EQ(psx_resident_status_json(small, 3), 1);
    EXPECT_STREQ(small, "[]");
    EXPECT_EQ(psx_resident_status_json(small, 2), 0) << "no room for the zero byte";
    EXPECT_EQ(psx_resident_status_json(nullptr, 100), 0);

    records.push_back({"Ti\x01t\x1fle", "fmt", "failed", "A \"b\"\\c", "", nullptr, 12.25});
    records.push_back({"Game", "tex", "prepared", "", "/c/tex.pack", std::make_unique<PSXResidentPack>(), 0.04});
    PSXResidentPack& p = *records.back().pack;
    p.files.resize(3);
    p.derived.resize(2);
    p.blobs.resize(2);
    p.payload.resize(6160);
    p.modified = 1;
    const std::string want =
        "[{\"title\":\"Ti\\u0001t\\u001fle\",\"format\":\"fmt\",\"state\":\"failed\",\"error\":\"A \\\"b\\\"\\\\c\","
        "\"path\":\"\",\"files\":0,\"modified\":0,\"derived\":0,\"blobs\":0,\"bytes\":0,\"ms\":12.2},"
        "{\"title\":\"Game\",\"format\":\"tex\",\"state\":\"prepared\",\"error\":\"\",\"path\":\"/c/tex.pack\","
        "\"files\":3,\"modified\":1,\"derived\":2,\"blobs\":2,\"bytes\":6160,\"ms\":0.0}]";
    std::vector<char> buf(want.size() + 1);
    ASSERT_EQ(psx_resident_status_json(buf.data(), uint32_t(buf.size())), 1);
    EXPECT_EQ(std::string(buf.data()), want);
    EXPECT_EQ(psx_resident_status_json(buf.data(), uint32_t(want.size())), 0);
    records.clear();
}

TEST(ResidentReport, GuestRangesMatch)
{
    uint8_t empty[32];
    psx_sha256_compute(nullptr, 0, empty);
    const std::string none = resident_hex(empty, 32);
    // Equal begin and end make a valid empty range, which hashes as no bytes at all.
    const PSXResidentGuestRange same{0x80000100, 0x80000100};
    EXPECT_EQ(psx_resident_guest_ranges_match(&same, 1, none.c_str()), 1);
    std::string upper = none;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(psx_resident_guest_ranges_match(&same, 1, upper.c_str()), 0);
    EXPECT_EQ(psx_resident_guest_ranges_match(&same, 1, (none + "0").c_str()), 0);
    // The second range ends one byte before it begins, and that refuses the whole call although
    // the first range is fine.
    const PSXResidentGuestRange backwards[2] = {{0x80000100, 0x80000100}, {0x80000100, 0x800000FF}};
    EXPECT_EQ(psx_resident_guest_ranges_match(backwards, 2, none.c_str()), 0);
    EXPECT_EQ(psx_resident_guest_ranges_match(&same, 0, none.c_str()), 0);
    EXPECT_EQ(psx_resident_guest_ranges_match(nullptr, 1, none.c_str()), 0);

    // two ranges, the first longer than one read chunk and unaligned, hash
    // as their bytes one after the other
    std::vector<uint8_t> bytes;
    const PSXResidentGuestRange ranges[2] = {{0x80010101, 0x80010101 + 301}, {0x80010600, 0x80010605}};
    for (const PSXResidentGuestRange& r : ranges)
        for (uint32_t a = r.begin; a < r.end; ++a) {
            // Adding a >> 8 makes the pattern differ between 256-byte pages: 0x80010101 gets 8 and
            // 0x80010201 gets 9, so a chunk read from the wrong page changes the hash.
            const uint8_t b = uint8_t(a * 7 + (a >> 8));
            psx_write_byte(a, b);
            bytes.push_back(b);
        }
    uint8_t digest[32];
    psx_sha256_compute(bytes.data(), bytes.size(), digest);
    const std::string want = resident_hex(digest, 32);
    EXPECT_EQ(psx_resident_guest_ranges_match(ranges, 2, want.c_str()), 1);
    // The end is exclusive, so 0x80010604 is the last of the 301 + 5 = 306 hashed bytes.
    psx_write_byte(0x80010604, uint8_t(bytes.back() ^ 1));
    EXPECT_EQ(psx_resident_guest_ranges_match(ranges, 2, want.c_str()), 0) << "the last byte is read";
}

} // namespace
