// The frame trace's JSON, CSV and trace-event exports: windows, escaping,
// event times and the snprintf-like length contract.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "diagnostics/frame_trace.h"

namespace {

using nlohmann::json;

// The trace reads its time from here, so open times and pair ages come out exact.
uint64_t s_now = 0;
uint64_t clock_ms() { return s_now; }

// Asks for the length with a null buffer, then writes into one a byte longer for the terminator.
// Both calls must report the same length. An n of 0 exports every record.
std::string export_all(int (*fn)(char *, int, uint32_t), uint32_t n) {
    const int need = fn(nullptr, 0, n);
    std::vector<char> buf(static_cast<size_t>(need) + 1);
    EXPECT_EQ(fn(buf.data(), static_cast<int>(buf.size()), n), need);
    return std::string(buf.data(), static_cast<size_t>(need));
}

// Every test here sees the same two records: a published pair 7 opened at 1000 ms, and a refused
// pair 8 opened at 1250 ms.
class FrameTraceExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        psx_frame_trace_set_enabled(1);
        psx_frame_trace_reset();
        psx_frame_trace_set_clock(clock_ms);
        // The quotes, the line break and the control byte all need escaping in JSON.
        psx_frame_trace_session("vk \"stereo\"\n\x01", 11111);
        s_now = 1000;
        psx_frame_trace_open();
        // Stages are given by index: 0 is exported as guest_sim and 2 as eye_begin_l. Stage 1
        // stays empty in this record, which the event times below rely on.
        psx_frame_trace_add(0, 300);
        psx_frame_trace_add(2, 50);
        psx_frame_trace_draw(0, 10, 4);
        psx_frame_trace_result(1, 7, -1, nullptr);
        psx_frame_trace_note("note \\ with \"q\"");
        psx_frame_trace_commit();
        s_now = 1250;
        psx_frame_trace_open();
        psx_frame_trace_add(1, 20);
        psx_frame_trace_result(0, 8, 1, "eye refused");
        psx_frame_trace_commit();
    }
    void TearDown() override {
        // Takes the test clock out again and turns tracing off, since both outlive the fixture.
        psx_frame_trace_set_clock(nullptr);
        psx_frame_trace_set_enabled(0);
    }
};

TEST_F(FrameTraceExportTest, JsonIsValidAndCarriesEveryRecord) {
    // The parser throws on text that is not valid JSON, so a wrong escape already fails here.
    const json j = json::parse(export_all(psx_frame_trace_to_json, 0));
    EXPECT_EQ(j["enabled"], 1);
    EXPECT_EQ(j["count"], 2);
    EXPECT_EQ(j["runtime"], "vk \"stereo\"\n\x01");
    EXPECT_EQ(j["target_period_us"], 11111);
    ASSERT_EQ(j["records"].size(), 2u);
    const json &a = j["records"][0], &b = j["records"][1];
    EXPECT_EQ(a["seq"], 1);
    EXPECT_EQ(a["note"], "note \\ with \"q\"");
    EXPECT_EQ(a["stages_us"]["guest_sim"], 300);
    EXPECT_EQ(a["stages_us"]["eye_begin_l"], 50);
    // All 29 stages are written, including those that took no time.
    EXPECT_EQ(a["stages_us"].size(), 29u);
    EXPECT_EQ(a["prims_l"], 10);
    // Counted from the published pair of the first record: 1250 - 1000.
    EXPECT_EQ(b["pair_age_ms"], 250);
    EXPECT_EQ(b["failure"], "eye refused");
    // The same two bits appear by name in the CSV, as stale|failed.
    EXPECT_EQ(b["flags"], 2 | 8);
    EXPECT_EQ(b["eye_failed"], 1);
    // the window: only the newest record
    const json last = json::parse(export_all(psx_frame_trace_to_json, 1));
    ASSERT_EQ(last["records"].size(), 1u);
    EXPECT_EQ(last["records"][0]["seq"], 2);
}

TEST_F(FrameTraceExportTest, LengthContract) {
    const int need = psx_frame_trace_to_json(nullptr, 0, 0);
    ASSERT_GT(need, 100);
    std::vector<char> small(40, 'x');
    EXPECT_EQ(psx_frame_trace_to_json(small.data(), 40, 0), need) << "a cut text still reports its full length";
    // One of the 40 bytes goes to the terminator, which is written even when the text is cut.
    EXPECT_EQ(std::string(small.data()).size(), 39u);
    // Only a null buffer asks for the length. A real buffer with a size of zero or less gives 0.
    EXPECT_EQ(psx_frame_trace_to_json(small.data(), 0, 0), 0);
    EXPECT_EQ(psx_frame_trace_to_json(small.data(), -1, 0), 0);
    EXPECT_EQ(psx_frame_trace_to_csv(nullptr, 0, 0), static_cast<int>(export_all(psx_frame_trace_to_csv, 0).size()));
}

TEST_F(FrameTraceExportTest, CsvHasTheHeaderAndOneLinePerRecord) {
    const std::string csv = export_all(psx_frame_trace_to_csv, 0);
    const size_t eol = csv.find('\n');
    const std::string header = csv.substr(0, eol);
    // A reverse search limited to position 0 is a test for a prefix.
    EXPECT_EQ(header.rfind("seq,open_ms,guest_frame,guest_cycle,attempt,pair_id,pair_age_ms,source,eye_failed,flags,"
                           "shed,streak_ms,",
                           0),
              0u);
    EXPECT_NE(header.find(",guest_sim,pair_total,"), std::string::npos);
    EXPECT_TRUE(header.ends_with(",game_select,failure,note")) << header;
    // Skips the header and the first record's line.
    const std::string line2 = csv.substr(csv.find('\n', eol + 1) + 1);
    EXPECT_EQ(line2.rfind("2,1250,0,0,0,8,250,0,1,\"stale|failed\",", 0), 0u) << line2;
    // An empty note is still written as a pair of quotes, so the column count stays the same.
    EXPECT_NE(line2.find(",\"eye refused\",\"\"\n"), std::string::npos);
    size_t columns = 1;
    for (char c : header) columns += c == ',';
    // 24 leading columns, the 29 stages, then failure and note.
    EXPECT_EQ(columns, 24u + 29u + 2u);
}

TEST_F(FrameTraceExportTest, ChromeEventsFollowTheStages) {
    const json j = json::parse(export_all(psx_frame_trace_to_chrome_json, 0));
    const json &ev = j["traceEvents"];
    ASSERT_EQ(ev.size(), 3u);  // two stages of the first record, one of the second
    EXPECT_EQ(ev[0]["name"], "guest_sim");
    // Event times are in microseconds, so the opening at 1000 ms becomes 1000000.
    EXPECT_EQ(ev[0]["ts"], 1000000);
    EXPECT_EQ(ev[0]["dur"], 300);
    EXPECT_EQ(ev[1]["name"], "eye_begin_l");
    // 1000000 plus 300 for guest_sim plus 0 for the empty stage 1, which gets no event of its own.
    EXPECT_EQ(ev[1]["ts"], 1000300) << "after the earlier stages, empty ones included";
    EXPECT_EQ(ev[1]["args"]["flags"], "published");
    EXPECT_EQ(ev[2]["ts"], 1250000);
    EXPECT_EQ(ev[2]["args"]["pair_id"], 8);
}

TEST(FrameTraceWindowTest, LongRunsKeepTheNewestCapacity) {
    psx_frame_trace_set_enabled(1);
    psx_frame_trace_reset();
    // 3000 records into 2048 places drop the oldest 952. Sequence numbers are not reused, so the
    // window runs from 953 to 3000.
    for (int i = 0; i < 3000; ++i) {
        psx_frame_trace_open();
        psx_frame_trace_add(0, 1);
        psx_frame_trace_commit();
    }
    const json j = json::parse(export_all(psx_frame_trace_to_json, 0));
    EXPECT_EQ(j["dropped"], 952);
    ASSERT_EQ(j["records"].size(), 2048u);
    EXPECT_EQ(j["records"][0]["seq"], 953);
    EXPECT_EQ(j["records"][2047]["seq"], 3000);
    psx_frame_trace_set_enabled(0);
}

}  // namespace
