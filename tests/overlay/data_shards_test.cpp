// Data shards: a recorded call persists as a ".dss" file and replays in a
// later run; calls that cannot be replayed leave no shard; damaged files
// are skipped.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scheduler.h"
#include "overlay/data_shard_file.h"
#include "overlay/overlay_install.h"
#include "overlay/overlay_services.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kKey = 0x80123450u;
constexpr uint32_t kIn = 0x80110000u;  // the function's input
constexpr uint32_t kOut = 0x80118000u; // and its output
constexpr uint32_t kRa = 0x80101000u;

// Each test gets its own directory and one prepared call. The recorder's state is global, so it is
// cleared on both sides of a test and switched off afterwards.
class Shards : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_install();
        ds_clear();
        ds_init(dir.str().c_str(), "SLUS-012.34 x");
        ds_set_enabled(1);
        psx_cpu_state_reset(&cpu);
        // Registers 4 to 7 are the arguments a0 to a3, 29 is the stack pointer and 31 the return
        // address. The body reads only a0, yet the other arguments also take part in matching a
        // shard.
        cpu.gpr[4] = kIn;
        cpu.gpr[5] = 7;
        cpu.gpr[6] = 8;
        cpu.gpr[7] = 9;
        cpu.gpr[29] = 0x801FFF00u;
        cpu.gpr[31] = kRa;
        psx_write_word(kIn, 0x01020304u);
        psx_write_word(kOut, 0);
        psx_write_byte(kOut + 8, 0);
        memory_get_scratchpad_ptr()[0x10] = 0x5A;
    }
    void TearDown() override {
        ds_set_enabled(0);
        ds_clear();
    }
    // The directory name comes from the id given to ds_init: the dot and the space become
    // underscores, while the hyphen stays.
    fs::path shard_dir() const { return dir.path() / "SLUS-012_34_x" / "datashards"; }
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        std::error_code ec;
        // With the error code, a directory that does not exist yields an empty list instead of an
        // exception, which the tests expecting no shard need.
        for (const auto& e : fs::directory_iterator(shard_dir(), ec)) out.push_back(e.path());
        return out;
    }
    // The memoised function: reads its input word and a scratchpad byte,
    // writes a word, then a byte it reads back, and takes 5000 cycles.
    void body() {
        const uint32_t v = cpu.read_word(cpu.gpr[4]);
        const uint8_t pad = cpu.read_byte(0x1F800010u);
        cpu.write_word(kOut, v + pad);
        // This byte is written before it is read, so its old value cannot influence the result and
        // it must not appear among the recorded inputs.
        cpu.write_byte(kOut + 8, 0x77);
        (void)cpu.read_byte(kOut + 8);
        cpu.gpr[2] = v ^ 0xFFu;
        cpu.gpr[3] = 0x33;
        cpu.hi = 0x44;
        psx_advance_cycles(5000);
    }
    // Enters, runs the body unless replayed, returns; 1 when replayed.
    int call() {
        // A non-zero result means the outputs, the return pc and the cycles are already applied,
        // so neither the body nor the return hook may run.
        if (psx_datashard_enter(&cpu, kKey)) return 1;
        body();
        // Closes the recording that the enter call opened; a recording that can be replayed has
        // its file on disk once this returns.
        psx_datashard_ret(&cpu);
        return 0;
    }
    std::string stats() {
        char buf[1024];
        return std::string(buf, ds_stats_json(buf, sizeof buf));
    }
    psxtest::TempDir dir{"ds"};
    CPUState cpu;
};

TEST_F(Shards, RecordedCallPersistsAndReplaysInALaterRun) {
    ASSERT_EQ(call(), 0);
    EXPECT_EQ(g_ds_recording, 0);
    ASSERT_EQ(files().size(), 1u) << stats();
    const std::string name = files()[0].filename().string();
    EXPECT_EQ(name.substr(0, 9), "80123450_");

    // The file holds the read set without the byte written first.
    std::ifstream in(files()[0], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DsShard shard;
    std::string error;
    ASSERT_TRUE(ds_shard_parse(bytes.data(), bytes.size(), kKey, &shard, &error)) << error;
    // Addresses are offsets into one combined space: RAM by physical offset, so 0x80110000 becomes
    // 0x110000, and the scratchpad from DS_SCRATCH_BASE.
    ASSERT_EQ(shard.reads.size(), 2u);
    EXPECT_EQ(shard.reads[0].address, 0x110000u);
    EXPECT_EQ(shard.reads[0].length, 4u);
    EXPECT_EQ(shard.reads[1].address, DS_SCRATCH_BASE + 0x10);
    // The word at kOut and the byte at kOut + 8 stay two ranges because the four bytes between
    // them were not written.
    ASSERT_EQ(shard.writes.size(), 2u);
    EXPECT_EQ(shard.writes[1].address, 0x118008u);
    EXPECT_EQ(shard.write_bytes.back(), 0x77u);
    EXPECT_GE(shard.cycles, 5000u);
    EXPECT_EQ(name, ds_shard_file_name(shard));

    // A later run: nothing in memory, the output cleared.
    ds_clear();
    // Wiping the outputs and result registers makes sure the values checked below can come only
    // from the replay.
    psx_write_word(kOut, 0);
    psx_write_byte(kOut + 8, 0);
    cpu.gpr[2] = cpu.gpr[3] = 0;
    cpu.hi = 0;
    const uint64_t cycles = psx_get_cycle_count();
    ASSERT_EQ(call(), 1) << stats();
    // 0x01020304 plus the scratchpad byte 0x5A is 0x0102035E.
    EXPECT_EQ(psx_read_word(kOut), 0x01020304u + 0x5A);
    EXPECT_EQ(psx_read_byte(kOut + 8), 0x77u);
    EXPECT_EQ(cpu.gpr[2], 0x01020304u ^ 0xFFu);
    EXPECT_EQ(cpu.gpr[3], 0x33u);
    EXPECT_EQ(cpu.hi, 0x44u);
    EXPECT_EQ(cpu.pc, kRa);
    // A replay charges the recorded cycles, so guest time advances as if the function had run.
    EXPECT_GE(psx_get_cycle_count() - cycles, shard.cycles);
    // The trailing comma keeps a count such as 10 from matching.
    EXPECT_NE(stats().find("\"replays\":1,"), std::string::npos) << stats();
    EXPECT_NE(stats().find("\"shards\":1,"), std::string::npos) << stats();
}

TEST_F(Shards, OtherArgumentsOrChangedInputRunTheFunction) {
    ASSERT_EQ(call(), 0);
    cpu.gpr[6] = 81; // a2 differs
    EXPECT_EQ(call(), 0);
    cpu.gpr[6] = 8;
    // The arguments match the first shard again, so it is considered, but comparing its recorded
    // input with memory fails. That counts one verify_fail and the body runs.
    psx_write_word(kIn, 0x0A0B0C0Du); // a read byte changed
    EXPECT_EQ(call(), 0);
    EXPECT_NE(stats().find("\"verify_fail\":1,"), std::string::npos) << stats();
    EXPECT_NE(stats().find("\"replays\":0,"), std::string::npos) << stats();
    // One file for each call: the original, the one with a2 = 81 and the one with the changed
    // input, which does not overwrite the first.
    EXPECT_EQ(files().size(), 3u) << "shards with other arguments keep their own files";
}

TEST_F(Shards, CallsThatCannotBeReplayedLeaveNoShard) {
    // The action runs while a recording is open, and the counter is the piece of the statistics
    // text it must produce.
    struct Case {
        const char* what;
        void (*act)(CPUState&);
        const char* counter;
    };
    const Case cases[] = {
        {"device register", [](CPUState& c) { (void)c.read_word(0x1F801070u); }, "\"poison_mmio\":1,"},
        {"DMA write", [](CPUState&) { ds_note_dma_write(); }, "\"poison_dma\":1,"},
        {"thread switch",
         [](CPUState& c) {
             // The kernel's process record at 0x108 names the current thread.
             psx_write_word(0x80000108u, 0x80000200u);
             // The word at 0x108 points to the record at 0x80000200, whose first word names thread
             // 0x80000300. Setting 0x80000400 is therefore a real change of thread.
             psx_write_word(0x80000200u, 0x80000300u);
             psx_sched_set_current_tcb(&c, 0x80000400u);
         },
         "\"poison_thread\":1,"},
        {"nested entry of the same key", [](CPUState& c) { (void)psx_datashard_enter(&c, kKey); }, "\"poison_stale\":1"},
    };
    for (const Case& c : cases) {
        ds_clear();
        ASSERT_EQ(psx_datashard_enter(&cpu, kKey), 0);
        // The ordinary body still follows and would be recordable by itself, so a shard can be
        // missing only because of the action.
        c.act(cpu);
        body();
        psx_datashard_ret(&cpu);
        EXPECT_NE(stats().find(c.counter), std::string::npos) << c.what << ": " << stats();
        EXPECT_NE(stats().find("\"captures_ok\":0,"), std::string::npos) << c.what;
        EXPECT_TRUE(files().empty()) << c.what;
        EXPECT_EQ(g_ds_recording, 0) << c.what;
    }
}

TEST_F(Shards, RecordingPastTheByteBudgetIsPoisoned) {
    // The access below at offset 0x400000 needs RAM larger than 4 MiB. Size and mask must change
    // together, and both are globals that other tests use, so they are saved here.
    const uint32_t size = g_psx_ram_size, mask = g_psx_ram_mask;
    g_psx_ram_size = PSX_RAM_CAPACITY;
    g_psx_ram_mask = PSX_RAM_CAPACITY - 1;
    ASSERT_EQ(psx_datashard_enter(&cpu, kKey), 0);
    ds_note_write(0x80000000u, 0x400000u);
    EXPECT_NE(stats().find("\"poison_budget\":0"), std::string::npos) << "exactly 4 MiB is allowed";
    // The 0x400000 bytes written used the budget up exactly. One byte read just past them exceeds
    // it, which shows that reads and writes share one total.
    ds_note_read(0x80400000u, 1);
    psx_datashard_ret(&cpu);
    g_psx_ram_size = size;
    g_psx_ram_mask = mask;
    EXPECT_NE(stats().find("\"poison_budget\":1"), std::string::npos) << stats();
    EXPECT_TRUE(files().empty());
}

TEST_F(Shards, DamagedOrForeignFilesAreSkipped) {
    ASSERT_EQ(call(), 0);
    ASSERT_EQ(files().size(), 1u);
    std::ifstream in(files()[0], std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Only the damaged copies may remain, or the intact shard would be replayed by the enter call
    // below.
    fs::remove(files()[0]);

    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"short", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    std::vector<uint8_t> b = good;
    b[0] = 'X';
    cases.push_back({"magic", b});
    b = good;
    put32(b, 4, kKey + 4);
    cases.push_back({"other key", b});
    b = good;
    // A range takes eight bytes, address then length, so 0x20000000 of them come to 2^32 bytes,
    // which is 0 in 32-bit arithmetic. The count has to be rejected without relying on such a
    // product.
    put32(b, 0x10, 0x20000000u);
    cases.push_back({"range count", b});
    b = good;
    // The range keeps its length of 4, so starting two bytes before the end it runs two bytes
    // over.
    put32(b, 0x7C, DS_SPACE_SIZE - 2); // first read range past the space
    cases.push_back({"range outside", b});
    b = good;
    // The first range was 4 bytes long; with 3, the lengths no longer account for the bytes stored
    // after them.
    put32(b, 0x80, 3); // lengths no longer add up
    cases.push_back({"range lengths", b});
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string error;
        DsShard shard;
        EXPECT_FALSE(ds_shard_parse(cases[i].bytes.data(), cases[i].bytes.size(), kKey, &shard, &error))
            << cases[i].what;
        EXPECT_FALSE(error.empty()) << cases[i].what;
        // The name starts with the key's eight hex digits like a genuine shard's, so the loader
        // picks the file up for this function.
        std::ofstream out(shard_dir() / ("80123450_0000000" + std::to_string(i) + ".dss"), std::ios::binary);
        out.write((const char*)cases[i].bytes.data(), (std::streamsize)cases[i].bytes.size());
    }
    // Forgetting the in-memory state makes the next enter read the directory again, so stderr is
    // captured before that call.
    ds_clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_datashard_enter(&cpu, kKey), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(stats().find("\"shards\":0,"), std::string::npos) << stats();
    EXPECT_NE(messages.find("skipped: The file does not start with \"PDS1\"."), std::string::npos) << messages;
    EXPECT_NE(messages.find("skipped: The file holds a shard of another function."), std::string::npos);
}

// While disabled, a call runs the body as usual, and the enter hook returns before it even counts
// the entry.
TEST_F(Shards, OffUntilSwitchedOn) {
    ds_set_enabled(0);
    EXPECT_EQ(call(), 0);
    EXPECT_TRUE(files().empty());
    EXPECT_NE(stats().find("\"enabled\":0,\"enters\":0,"), std::string::npos) << stats();
}

} // namespace
