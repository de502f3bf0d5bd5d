// Overlay capture: the capture JSON byte for byte, regions split at the
// page-range borders and guard bytes at the end of RAM, the commit into the
// latest file, the history folder and the addendum (duplicates, signature
// collisions, late older snapshots, concurrent writers, failed steps), and
// the triggers (activation, DMA preservation, the periodic tick with its
// retries, compile requests and futility back-off).

#include <string.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/boot_phase.h"
#include "core/crc32.h"
#include "core/device_rows.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "overlay/code_provider.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "interp/interp_state.h"
#include "overlay/overlay_capture.h"
#include "overlay/overlay_capture_files.h"
#include "psx_memory.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> lines_of(const fs::path& p)
{
    std::vector<std::string> out;
    std::ifstream f(p);
    for (std::string line; std::getline(f, line);) out.push_back(line);
    return out;
}

// Counts the direct entries, folders included, so a latest file with its history folder counts as
// 2. A folder that does not exist counts as 0, because the error code ends the loop.
size_t files_in(const fs::path& dir)
{
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// 32 flags to a word: index 33 is bit 1 of word 1.
void set_bit(uint32_t* map, uint32_t index) { map[index >> 5] |= 1u << (index & 31u); }

// One flag per 4-byte instruction word and one per 4 KiB page. For 0x100000 the word index is
// 0x40000, held in map word 0x2000, and the page is 0x100. Both maps are set, since a page flag
// missing beside its word flag would be a state the tests do not mean to cover.
void mark_executed(uint32_t phys)
{
    set_bit(g_dirty_ram_exec_pc_bitmap, phys >> 2);
    dirty_ram_exec_page_mark(phys >> 12);
}

// The segment bitmap holds one plane of DIRTY_RAM_DISPATCH_WORDS words for each segment. Plane 0
// comes out as kuseg in the JSON and plane 1 as kseg0.
void mark_dispatched(uint32_t phys, int plane)
{
    set_bit(g_dirty_ram_dispatch_pc_bitmap, phys >> 2);
    set_bit(g_dirty_ram_dispatch_seg_bitmap + plane * DIRTY_RAM_DISPATCH_WORDS, phys >> 2);
}

// The rows take plain function pointers, which cannot capture anything, so the answers have to
// come from globals.
int s_cd_loading = 0;
int cd_loading() { return s_cd_loading; }
int32_t no_lba() { return -1; }
void no_snapshot(CdromDebugState*) {}
const PsxCdromRow kCdrom = {cd_loading, no_lba, no_snapshot};

// A stand-in runner: counts requests, accepts or refuses them.
std::atomic<int> s_requests{0};
int32_t s_accept = 1, s_busy = 0;
int32_t yes() { return 1; }
// Counts before it answers, so a refused request is counted as well.
int32_t request() { return ++s_requests, s_accept; }
int32_t busy() { return s_busy; }
void poll() {}
const code_provider_runner kRunner = {yes, request, busy, poll};

// The clock stands still at 0 in these tests.
uint64_t s_now = 0;
uint64_t clock_ms() { return s_now; }

class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        overlay_capture_test_reset();
        clear_state();
        // The copy is a member because its address is registered here; TearDown unregisters it
        // before the fixture goes away.
        diag_ = *psx_diag_hooks_neutral();
        psx_diag_hooks_set(&diag_);
        psx_set_cdrom_row(&kCdrom);
        code_provider_set_runner(&kRunner);
        overlay_capture_set_clock(clock_ms);
        latest_ = dir_.path() / "overlay_captures.json";
        // With ASSERT a failure here skips the test body, which would otherwise write to some
        // other path.
        ASSERT_EQ(overlay_capture_set_path(latest_.string().c_str()), 1);
    }
    void TearDown() override
    {
        overlay_capture_test_reset();
        clear_state();
        code_provider_reset_runner();
        psx_set_cdrom_row(nullptr);
        psx_diag_hooks_reset();
    }
    static void clear_state()
    {
        memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
        memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
        // Runs after the exec page bitmap is cleared, so that the store page map is synced from
        // empty pages.
        dirty_ram_store_pages_sync(0, DIRTY_RAM_PAGES);
        memset(g_dirty_ram_dispatch_pc_bitmap, 0, sizeof g_dirty_ram_dispatch_pc_bitmap);
        memset(g_dirty_ram_dispatch_seg_bitmap, 0, sizeof g_dirty_ram_dispatch_seg_bitmap);
        memset(g_psx_ram, 0, g_psx_ram_size);
        // Captures are refused until the game has started, so most tests need this set.
        psx_game_started_set(1);
        s_cd_loading = 0;
        s_requests = 0;
        s_accept = 1;
        s_busy = 0;
        s_now = 0;
        s_frame_count = 0;
        interp_state_reset();
        g_interp_insns_run = 0;
    }
    // A snapshot view of live RAM with the pages that hold executed words.
    CaptureSnapshotView live(std::vector<uint32_t>& pages, int widen = 0) const
    {
        // The caller owns the vector and must keep it alive as long as the view, which holds only
        // a pointer into it. A second call with the same vector replaces the pages an earlier view
        // points to.
        pages.assign(dirty_ram_get_bitmap_word_count(), 0);
        capture_executed_pages(pages.data(), (uint32_t)pages.size(), g_dirty_ram_exec_pc_bitmap, 0, g_psx_ram_size,
                               widen);
        // Nothing is copied: the view shows RAM and the bitmaps as they are when it is read.
        return {g_psx_ram, g_psx_ram_size, g_dirty_ram_exec_pc_bitmap, g_dirty_ram_dispatch_pc_bitmap,
                g_dirty_ram_dispatch_seg_bitmap, pages.data(), (uint32_t)pages.size()};
    }
    // Returns the signature of the stored text, or 0 if it could not be put into the history. A
    // higher seq means a newer snapshot.
    uint64_t commit_live(uint64_t seq, const char* reason = "test")
    {
        std::vector<uint32_t> pages;
        return write_and_commit_snapshot(live(pages), reason, seq);
    }
    fs::path history() const { return fs::path(latest_.string() + ".d"); }
    // The addendum replaces the .json ending, while the history folder adds .d to the full name.
    fs::path addendum() const { return dir_.path() / "overlay_captures.addendum.jsonl"; }

    psxtest::TempDir dir_{"ovlcap"};
    fs::path latest_;
    PsxDiagHooks diag_{};
};

TEST_F(Capture, JsonTextIsExact)
{
    // The rest of RAM is zero. The region has 4100 bytes: "abc" encodes as YWJj, 1365 groups of
    // AAAA cover 4095 zero bytes, and the last two give AAA=, so 3 + 4095 + 2 = 4100.
    memcpy(g_psx_ram + 0x100000, "abc", 3);
    mark_executed(0x100000);
    mark_executed(0x100004);
    mark_dispatched(0x100000, 1);
    std::vector<uint32_t> pages;
    std::string b64 = "YWJj";
    for (int i = 0; i < 1365; ++i) b64 += "AAAA";
    b64 += "AAA="; // 4096 bytes and 4 guard bytes
    const std::string expected = "[\n"
                                 "  {\n"
                                 "    \"schema\": \"kelvanite overlay capture v3\",\n"
                                 "    \"load_addr\": \"0x80100000\",\n"
                                 "    \"size\": 4100,\n"
                                 "    \"guard_bytes\": 4,\n"
                                 "    \"bytes_b64\": \"" +
                                 b64 +
                                 "\",\n"
                                 "    \"executed_pcs\": [\"0x80100000\", \"0x80100004\"],\n"
                                 "    \"dispatch_entry_pcs\": [\"0x80100000\"],\n"
                                 "    \"dispatch_entry_segments\": {\"kuseg\": [], \"kseg0\": [\"0x80100000\"], "
                                 "\"kseg1\": []},\n"
                                 "    \"function_entry_pcs\": [],\n"
                                 "    \"seeds\": [\"0x80100000\"]\n"
                                 "  }\n"
                                 "]\n";
    // Compared as text and not as parsed JSON, because signatures are taken over the bytes: a
    // changed space would give old content a new signature.
    EXPECT_EQ(capture_json_text(live(pages)), expected);

    const std::string tmp = (dir_.path() / "snap.tmp").string();
    ASSERT_EQ(write_json_snapshot(tmp.c_str(), live(pages)), 1);
    EXPECT_EQ(slurp(tmp), expected);
    std::vector<uint32_t> none(pages.size(), 0);
    CaptureSnapshotView empty = live(pages);
    // With no page selected the array is still valid JSON, just empty.
    empty.pages = none.data();
    EXPECT_EQ(capture_json_text(empty), "[\n\n]\n");
}

TEST_F(Capture, RegionsSplitAtTheFloorAndEndWithoutGuardAtTheEndOfRam)
{
    // last is the start of the final page, so no RAM follows it from which guard bytes could be
    // read.
    const uint32_t floor = g_overlay_region_floor, last = g_psx_ram_size - 4096;
    mark_executed(floor - 4); // page below the floor
    mark_executed(floor);     // page at the floor: one run of pages, two regions
    mark_executed(last + 8);
    mark_dispatched(0x2000, 0); // a dispatched word alone makes a region too
    std::vector<uint32_t> pages;
    CaptureSnapshotView v = live(pages);
    // live() selects pages by executed words only, so a page with just a dispatched word has to be
    // added by hand.
    pages[0] |= 1u << 2; // page 2 holds only the dispatched word
    pages[0] |= 1u << 5; // page 5 holds nothing: not written
    const nlohmann::json regions = nlohmann::json::parse(capture_json_text(v));
    // In address order: page 2, the page below the floor, the page at the floor, and the last
    // page. Page 5 was selected too but yields nothing.
    ASSERT_EQ(regions.size(), 4u);
    char floor_page[16], below[16], end_page[16];
    snprintf(below, sizeof below, "0x%08X", 0x80000000u | (floor - 4096));
    snprintf(floor_page, sizeof floor_page, "0x%08X", 0x80000000u | floor);
    snprintf(end_page, sizeof end_page, "0x%08X", 0x80000000u | last);
    EXPECT_EQ(regions[0]["load_addr"], "0x80002000");
    // Entries by segment keep the form used for the jump, 0x00002000, while load_addr is written
    // in its kseg0 form.
    EXPECT_EQ(regions[0]["dispatch_entry_segments"]["kuseg"][0], "0x00002000");
    EXPECT_EQ(regions[1]["load_addr"], below);
    EXPECT_EQ(regions[2]["load_addr"], floor_page);
    // 4096 bytes and 4 guard bytes; the region at the end of RAM below has no guard and stays at
    // 4096.
    EXPECT_EQ(regions[2]["size"], 4100);
    EXPECT_EQ(regions[3]["load_addr"], end_page);
    EXPECT_EQ(regions[3]["guard_bytes"], 0);
    EXPECT_EQ(regions[3]["size"], 4096);
}

TEST_F(Capture, ExecutedPagesAreWidenedInsideRam)
{
    // These three words lie in page 0, page 5 and the last page; no other page may show up in a
    // result.
    mark_executed(0x0000);
    mark_executed(0x5000);
    mark_executed(g_psx_ram_size - 4);
    std::vector<uint32_t> out(dirty_ram_get_bitmap_word_count());
    struct Case {
        uint32_t start, end;
        int widen;
        std::set<uint32_t> pages;
    };
    const uint32_t top = g_psx_ram_size / 4096 - 1;
    // The end is exclusive but a partly covered page counts: 0x5001 reaches one byte into page 5.
    // Widening at 0x0000 must stop at page 0 instead of wrapping below it.
    const Case cases[] = {
        {0x5000, 0x6000, 0, {5}},
        {0x5000, 0x6000, 1, {5}}, // widened pages without executed words stay clear
        {0x4000, 0x5001, 1, {5}},
        {0x0000, 0x1000, 1, {0}},
        {0x0000, 0xFFFFFFFFu, 0, {0, 5, top}}, // the end is clipped to RAM
        {0x7000, 0x7000, 1, {}},
    };
    for (const Case& c : cases) {
        // out is not cleared between cases. The last one expects no pages right after a case that
        // set three, so the call has to overwrite old bits.
        capture_executed_pages(out.data(), (uint32_t)out.size(), g_dirty_ram_exec_pc_bitmap, c.start, c.end, c.widen);
        std::set<uint32_t> got;
        for (uint32_t p = 0; p < out.size() * 32; ++p)
            if (out[p >> 5] >> (p & 31) & 1) got.insert(p);
        EXPECT_EQ(got, c.pages) << std::hex << c.start << "-" << c.end << " widen " << c.widen;
    }
}

TEST_F(Capture, SameContentTwiceIsOneHistoryFileAndOneAddendumLine)
{
    // History is on with no separate snapshot folder, so the captures are embedded in the addendum
    // line. The space and the dot in the game name come back as underscores.
    overlay_capture_configure_history(1, nullptr, "SLUS 007.01");
    mark_executed(0x100000);
    const uint64_t a = commit_live(1, "autocap");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, capture_file_signature(latest_.string().c_str()));
    // Removed so that its return proves a write: the latest file is replaced even when the history
    // already holds the same content.
    fs::remove(latest_);
    EXPECT_EQ(commit_live(2, "autocap"), a);
    EXPECT_TRUE(fs::exists(latest_)); // replaced both times
    EXPECT_EQ(files_in(history()), 1u);
    const std::vector<std::string> lines = lines_of(addendum());
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json line = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(line["schema"], "kelvanite overlay capture addendum v1");
    EXPECT_EQ(line["game"], "SLUS_007_01");
    // The line is the first commit's; the second, with sequence 2, added none.
    EXPECT_EQ(line["sequence"], 1);
    EXPECT_EQ(line["reason"], "autocap");
    char sig[20];
    snprintf(sig, sizeof sig, "%016llX", (unsigned long long)a);
    EXPECT_EQ(line["fnv64"], sig);
    // the captures member is the file without white space outside strings
    EXPECT_EQ(line["captures"], nlohmann::json::parse(slurp(latest_)));
    // Neither separator may appear followed by a space, which holds only if the embedded JSON was
    // compacted; the values in this line contain none themselves.
    EXPECT_EQ(lines[0].find(": "), std::string::npos);
    EXPECT_EQ(lines[0].find(", "), std::string::npos);
    // nothing but the files themselves is left behind
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(Capture, CollidingSignatureIsStoredWithASuffix)
{
    mark_executed(0x100000);
    std::vector<uint32_t> pages;
    // The text is made in advance to learn which name the commit will choose, so that another file
    // can take that name first.
    const std::string text = capture_json_text(live(pages));
    const uint64_t sig = capture_fnv64(text.data(), text.size());
    char name[32];
    snprintf(name, sizeof name, "%016llX.json", (unsigned long long)sig);
    fs::create_directories(history());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the commit looks at it.
    std::ofstream(history() / name) << "another capture, same signature";
    // An equal name is not taken as equal content: the stored file differs, so the capture goes to
    // the next suffix while the returned signature stays the same.
    EXPECT_EQ(commit_live(1), sig);
    snprintf(name, sizeof name, "%016llX-1.json", (unsigned long long)sig);
    EXPECT_EQ(slurp(history() / name), text);
    EXPECT_EQ(commit_live(2), sig); // found again under the suffix
    // The file put there by hand and one capture; the second commit added none.
    EXPECT_EQ(files_in(history()), 2u);
}

TEST_F(Capture, OlderSnapshotFinishingLateLeavesTheLatestFile)
{
    mark_executed(0x100000);
    const uint64_t newer = commit_live(6);
    // Other content, or the second commit would count as a duplicate and never test the order.
    memcpy(g_psx_ram + 0x100000, "older", 5);
    // Sequence 5 arrives after 6. It returns a signature because the history took it, but it must
    // not replace the newer latest file.
    const uint64_t older = commit_live(5);
    EXPECT_NE(older, 0u);
    EXPECT_EQ(capture_file_signature(latest_.string().c_str()), newer);
    EXPECT_EQ(files_in(history()), 2u); // the history keeps both
    // The latest file and the history folder. No addendum is among them, as this test does not
    // configure the history.
    EXPECT_EQ(files_in(dir_.path()), 2u); // no temporary left beside it
}

TEST_F(Capture, FailedStepsAreReportedAndLeaveNoTemporary)
{
    mark_executed(0x100000);
    // the latest file cannot be replaced: reported, the history still gets it
    fs::create_directories(latest_ / "in-the-way");
    testing::internal::CaptureStderr();
    // Still a signature: the latest file is a convenience copy here, and the commit counts once
    // the history has it.
    EXPECT_NE(commit_live(1), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kelvanite: ERROR: latest capture write failed: "),
              std::string::npos);
    EXPECT_EQ(files_in(history()), 1u);
    fs::remove_all(latest_);
    // the history folder cannot be made: nothing is committed
    fs::remove_all(history());
    std::ofstream(history()) << "a file where the folder belongs";
    memcpy(g_psx_ram + 0x100000, "new", 3);
    testing::internal::CaptureStderr();
    // Without a place in the history the result is 0, unlike the failure above.
    EXPECT_EQ(commit_live(2), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kelvanite: ERROR: additive capture history write failed: "),
              std::string::npos);
    // a temporary that cannot be read commits nothing
    EXPECT_EQ(capture_commit_temp((dir_.path() / "gone.tmp").string().c_str(), "x", 3), 0u);
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(Capture, ConcurrentWritersNeverInterleaveHistoryLines)
{
    const fs::path immutable = dir_.path() / "persist";
    fs::create_directories(immutable);
    // With a separate snapshot folder the addendum line names a file there instead of embedding
    // the captures, and its schema is v2.
    overlay_capture_configure_history(1, immutable.string().c_str(), "TEST-001");
    constexpr int kThreads = 8, kEach = 6;
    // One RAM image per commit, 48 in all. Each is stamped below with its own index, so no two
    // have the same signature and none is dropped as a duplicate.
    std::vector<std::vector<uint8_t>> rams(kThreads * kEach, std::vector<uint8_t>(g_psx_ram_size, 0));
    std::vector<uint32_t> pages(dirty_ram_get_bitmap_word_count(), 0);
    mark_executed(0x100000);
    // For 0x100000 this is word 8, bit 0. The threads share pages and the bitmaps, so everything
    // is set before they start.
    pages[0x100000 >> 17] |= 1u << ((0x100000 >> 12) & 31);
    for (size_t i = 0; i < rams.size(); ++i) memcpy(rams[i].data() + 0x100000, &i, sizeof i);
    // The threads spin on this flag and start together, which makes their writes overlap as much
    // as possible.
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int k = 0; k < kEach; ++k) {
                // Runs over 0 to 47 without a repeat: thread 7 in its last round gives 7 * 6 + 5 =
                // 47. The sequence is one higher.
                const size_t i = (size_t)t * kEach + k;
                const CaptureSnapshotView v = {rams[i].data(), g_psx_ram_size, g_dirty_ram_exec_pc_bitmap,
                                               g_dirty_ram_dispatch_pc_bitmap, g_dirty_ram_dispatch_seg_bitmap,
                                               pages.data(), (uint32_t)pages.size()};
                EXPECT_NE(write_and_commit_snapshot(v, "autocap", i + 1), 0u);
            }
        });
    go = 1;
    for (std::thread& t : threads) t.join();
    const std::vector<std::string> lines = lines_of(addendum());
    // One line per commit. Lost or merged lines change the count, and the sets below catch a line
    // written twice.
    ASSERT_EQ(lines.size(), rams.size());
    std::set<int> sequences;
    std::set<std::string> signatures;
    for (const std::string& l : lines) {
        const nlohmann::json j = nlohmann::json::parse(l); // a torn line does not parse
        EXPECT_EQ(j["schema"], "kelvanite overlay capture addendum v2");
        sequences.insert(j["sequence"].get<int>());
        signatures.insert(j["fnv64"].get<std::string>());
        EXPECT_TRUE(fs::exists(j["snapshot"].get<std::string>()));
    }
    EXPECT_EQ(sequences.size(), rams.size());
    EXPECT_EQ(*sequences.begin(), 1);
    EXPECT_EQ(*sequences.rbegin(), (int)rams.size());
    EXPECT_EQ(signatures.size(), rams.size());
    EXPECT_EQ(files_in(immutable), rams.size());
    EXPECT_EQ(files_in(history()), rams.size());
}

TEST_F(Capture, TooLongPathIsRefused)
{
    testing::internal::CaptureStderr();
    // 767 characters is the longest path accepted; with its terminator it takes 768 bytes. A
    // refused path leaves the one set before in force.
    EXPECT_EQ(overlay_capture_set_path(std::string(768, 'x').c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kelvanite: overlay capture path is too long (768 bytes)\n");
    EXPECT_EQ(capture_files_path(), latest_.string());
    EXPECT_EQ(overlay_capture_set_path(std::string(767, 'x').c_str()), 1);
    // An empty path is no error: it selects the default name.
    EXPECT_EQ(overlay_capture_set_path(""), 1);
    EXPECT_EQ(capture_files_path(), "overlay_captures.json");
}

TEST_F(Capture, NothingIsCapturedBeforeTheGameStartedAndTheFirstDmaActivates)
{
    overlay_capture_set_enabled(1);
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    psx_game_started_set(0);
    overlay_capture_on_dma(0x100000, sizeof block, block);
    EXPECT_EQ(overlay_capture_count(), 0);
    // Starts at a value the getter does not report, so an output it fails to write would be
    // noticed.
    int32_t active = -1;
    overlay_autocapture_get_gates(&active, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(active, 0);
    psx_game_started_set(1);
    overlay_capture_on_dma(0x100000, sizeof block, block);
    // The same address, size and bytes again are not counted; the shorter block at another address
    // is. That makes 2 for the three calls after the start.
    overlay_capture_on_dma(0x100000, sizeof block, block);
    overlay_capture_on_dma(0x100010, 4, block);
    EXPECT_EQ(overlay_capture_count(), 2);
    overlay_autocapture_get_gates(&active, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(active, 1);
    // the region checksum sees the DMA copies, not what RAM holds now
    std::vector<uint8_t> expect(0x20, 0);
    // The region as the two copies leave it: bytes 1 to 8 at offset 0 and 1 to 4 at offset 0x10,
    // zero elsewhere. g_psx_ram itself was never written in this test.
    memcpy(expect.data(), block, 8);
    memcpy(expect.data() + 0x10, block, 4);
    EXPECT_EQ(overlay_capture_get_region_crc(0x100000, 0x20), crc32_compute(expect.data(), expect.size()));
}

TEST_F(Capture, DmaOverExecutedCodePreservesItOnce)
{
    overlay_capture_configure_history(1, nullptr, "TEST-001");
    overlay_capture_set_enabled(1);
    const uint8_t block[4] = {9, 9, 9, 9};
    overlay_capture_on_dma(0x0, 4, block); // activates
    mark_executed(0x100000);
    mark_dispatched(0x100000, 1);
    mark_executed(0x180000);
    // The address carries segment bits and means physical 0x110000, a page without executed code,
    // so nothing is captured.
    overlay_capture_before_dma(0x80110000, 0x1000); // no executed code there
    // The transfer covers 0x100800 to 0x10080F and misses the executed word at 0x100000, but they
    // share a page, and whole pages are preserved.
    overlay_capture_before_dma(0x80100800, 0x10);
    // Each map word covers 32 instructions, 128 bytes, hence the shift by 7. The marks of the page
    // have to go with the old code, or they would be credited to what the DMA brings in.
    EXPECT_FALSE(g_dirty_ram_exec_pc_bitmap[0x100000 >> 7]);
    EXPECT_FALSE(g_dirty_ram_dispatch_pc_bitmap[0x100000 >> 7]);
    EXPECT_FALSE(g_dirty_ram_dispatch_seg_bitmap[DIRTY_RAM_DISPATCH_WORDS + (0x100000 >> 7)]);
    EXPECT_FALSE(g_dirty_ram_exec_page_bitmap[0x100000 >> 17] & (1u << ((0x100000 >> 12) & 31)));
    EXPECT_FALSE(g_dirty_ram_store_page_map[0x100000 >> 12]);
    EXPECT_TRUE(g_dirty_ram_exec_pc_bitmap[0x180000 >> 7]); // outside the range: kept
    overlay_capture_before_dma(0x100000, 0x1000); // the same range again: nothing left to keep
    // The write may still be running in the background; the addendum is read only once it is
    // finished.
    overlay_capture_wait_pending();
    const std::vector<std::string> lines = lines_of(addendum());
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json line = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(line["reason"], "preserve-outgoing");
    // the snapshot holds the range's page only (its widened neighbours held
    // no executed code)
    ASSERT_EQ(line["captures"].size(), 1u);
    EXPECT_EQ(line["captures"][0]["load_addr"], "0x80100000");
}

TEST_F(Capture, PeriodicCaptureRequestsACompileAndBacksOffWhenFutile)
{
    overlay_capture_set_enabled(1);
    overlay_autocapture_set_enabled(1);
    const uint8_t block[4] = {};
    overlay_capture_on_dma(0x0, 4, block);
    // Runs one tick at the given frame and returns the number of the gate it ended at; 0 means
    // that no gate stopped it.
    auto tick_at = [](uint64_t frame) {
        s_frame_count = frame;
        overlay_autocapture_tick();
        return overlay_autocapture_last_gate();
    };
    // little new work: sampled, nothing captured
    g_interp.dirty_window_dispatches = 100;
    EXPECT_EQ(tick_at(1), 0);
    // One frame after a sample the interval has not passed yet. The counter of new work is not
    // looked at again until it has.
    EXPECT_EQ(tick_at(2), 6); // interval
    auto capture_once = [&](uint64_t frame) {
        mark_executed(0x100000);
        // The counter only grows, so the 200 added here are the new work since the last sample,
        // enough to start a capture.
        g_interp.dirty_window_dispatches += 200;
        EXPECT_EQ(tick_at(frame), 0);
        int32_t state = 0;
        // Waits for the writer thread to reach state 2, written but not yet joined, for about two
        // seconds at least before it gives up.
        for (int i = 0; i < 2000; ++i) {
            overlay_autocapture_get_gates(nullptr, &state, nullptr, nullptr, nullptr, nullptr);
            if (state == 2) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(state, 2);
        EXPECT_EQ(tick_at(frame + 1), 1); // write-join and the request
    };
    capture_once(200);
    EXPECT_EQ(s_requests, 1);
    // The marks start afresh after a capture, so the next one holds only what ran since.
    EXPECT_FALSE(g_dirty_ram_exec_pc_bitmap[0x100000 >> 7]); // a new epoch
    uint32_t triggers = 0;
    overlay_autocapture_get_status(nullptr, &triggers, nullptr);
    EXPECT_EQ(triggers, 1u);

    // the same code again, and the compile added no module: futile
    capture_once(600);
    EXPECT_EQ(s_requests, 1);
    uint32_t backoff = 0, futile = 0;
    overlay_autocapture_get_futility(&backoff, &futile);
    EXPECT_EQ(backoff, 2u);
    EXPECT_EQ(futile, 1u);
    // held back until 600 frames after the futile request
    mark_executed(0x100000);
    g_interp.dirty_window_dispatches += 200;
    // The futile request was seen at frame 601, so captures are held back until 601 + 600 = 1201.
    // At 1000 the tick samples but starts no job.
    EXPECT_EQ(tick_at(1000), 0);
    int32_t job = 1;
    overlay_autocapture_get_gates(nullptr, nullptr, &job, nullptr, nullptr, nullptr);
    EXPECT_EQ(job, 0);
    // Held back does not mean dropped: the marks stay for the capture at frame 1201.
    EXPECT_TRUE(g_dirty_ram_exec_pc_bitmap[0x100000 >> 7]);
    capture_once(1201);
    EXPECT_EQ(s_requests, 1); // still the same capture: futile again
    overlay_autocapture_get_futility(&backoff, &futile);
    // The factor doubles with each futile capture: 2 after the first, 4 now.
    EXPECT_EQ(backoff, 4u);
    EXPECT_EQ(futile, 2u);
}

TEST_F(Capture, RefusedRequestAndFailedWriteAreRetriedWithGrowingDelays)
{
    overlay_capture_set_enabled(1);
    overlay_autocapture_set_enabled(1);
    const uint8_t block[4] = {};
    overlay_capture_on_dma(0x0, 4, block);
    // the capture path's folder is missing: every write fails
    ASSERT_EQ(overlay_capture_set_path((dir_.path() / "missing" / "c.json").string().c_str()), 1);
    mark_executed(0x100000);
    g_interp.dirty_window_dispatches = 500;
    s_frame_count = 10;
    overlay_autocapture_tick();
    // Polls until the writer is done. State 2 is reached after a failed write too; only the tick
    // that joins it learns the outcome.
    auto wait_written = [] {
        int32_t state = 0;
        for (int i = 0; i < 2000 && state != 2; ++i) {
            overlay_autocapture_get_gates(nullptr, &state, nullptr, nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return state;
    };
    // The delay in frames grows by 6 with each failure and stops at 60, which the last two rounds
    // check.
    const uint64_t expect_retry[] = {6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 60};
    uint64_t frame = 10;
    const size_t rounds = sizeof expect_retry / sizeof expect_retry[0];
    for (size_t round = 0; round < rounds; ++round) {
        const uint64_t delay = expect_retry[round];
        ASSERT_EQ(wait_written(), 2);
        s_frame_count = ++frame;
        // The failed write reports on standard error; the text is taken off here so it does not
        // clutter the test output.
        testing::internal::CaptureStderr();
        overlay_autocapture_tick(); // joined: failed, held for a retry
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(overlay_autocapture_last_gate(), 1);
        // One frame before the delay is over the tick must stop at gate 2 with no write running.
        // In the first round the failure is joined at frame 11, so 16 still waits and 17 restarts.
        s_frame_count = frame + delay - 1;
        overlay_autocapture_tick();
        EXPECT_EQ(overlay_autocapture_last_gate(), 2);
        int32_t state = -1;
        overlay_autocapture_get_gates(nullptr, &state, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(state, 0) << "restarted before its delay of " << delay;
        frame += delay;
        s_frame_count = frame;
        // before the last restart the folder appears: that write succeeds
        if (round + 1 == rounds) fs::create_directories(dir_.path() / "missing");
        overlay_autocapture_tick(); // restarted
    }
    ASSERT_EQ(wait_written(), 2);
    // The write has succeeded, but the runner now turns the request down; the signature is kept as
    // pending and the request is tried again later.
    s_accept = 0;
    s_frame_count = ++frame;
    overlay_autocapture_tick();
    // The first request of the test: the failed writes made none.
    EXPECT_EQ(s_requests, 1);
    uint64_t pending = 0;
    uint32_t attempts = 0;
    overlay_autocapture_get_gates(nullptr, nullptr, nullptr, nullptr, &pending, &attempts);
    EXPECT_NE(pending, 0u);
    EXPECT_EQ(attempts, 1u);
    // The first retry of a refused request also waits 6 frames: at 5 the tick stops at gate 3 and
    // the runner is not asked.
    s_frame_count = frame + 5;
    overlay_autocapture_tick();
    EXPECT_EQ(s_requests, 1); // before its retry frame
    EXPECT_EQ(overlay_autocapture_last_gate(), 3);
    s_accept = 1;
    s_frame_count = frame + 6;
    overlay_autocapture_tick();
    EXPECT_EQ(s_requests, 2);
    overlay_autocapture_get_gates(nullptr, nullptr, nullptr, nullptr, &pending, nullptr);
    // Accepted at last, so nothing is pending and no further request follows for this capture.
    EXPECT_EQ(pending, 0u);
}

TEST_F(Capture, GateNames)
{
    // The index is the gate number that the ticks above compare with, such as 1, 2, 3 and 6. The
    // eighth name and the call with -1 check numbers outside the range, which read as "none".
    const char* names[] = {"none", "write-join", "write-retry", "provider-pending", "disabled", "write-busy",
                           "interval", "none"};
    for (int g = 0; g < 8; ++g) EXPECT_STREQ(overlay_autocapture_gate_name(g), names[g]);
    EXPECT_STREQ(overlay_autocapture_gate_name(-1), "none");
}

} // namespace
