// The guest memory map: every region in its KUSEG/KSEG0/KSEG1 forms at
// every width, the I/O page routing per width, open-bus and ignored-write
// counting, interrupt registers, cache isolation and the KSEG2 rules.
#include <gtest/gtest.h>

#include "memory_test_fakes.h"
#include "psx_memory.h"
#include "core/diag_sink.h"
#include "core/guest_tty.h"
#include "core/dma.h"
#include "core/render_pass.h"
#include "interp/lockstep.h"

namespace {

// OR one of these onto a physical address to get its form in that segment; the three forms reach
// the same storage or device.
constexpr uint32_t kSeg[3] = {0x00000000u, 0x80000000u, 0xA0000000u};
const char* const kSegName[3] = {"KUSEG", "KSEG0", "KSEG1"};

// Width is in bytes: 4, 2, and anything else is treated as a byte. Narrow results are
// zero-extended, so they compare directly with values masked by mask_of.
uint32_t read_w(uint32_t a, uint32_t w) {
    return w == 4 ? psx_read_word(a) : w == 2 ? psx_read_half(a) : psx_read_byte(a);
}
void write_w(uint32_t a, uint32_t v, uint32_t w) {
    if (w == 4) psx_write_word(a, v);
    else if (w == 2) psx_write_half(a, (uint16_t)v);
    else psx_write_byte(a, (uint8_t)v);
}
uint32_t mask_of(uint32_t w) { return w == 4 ? 0xFFFFFFFFu : w == 2 ? 0xFFFFu : 0xFFu; }
// Copies w bytes into the low end of a zeroed word, which on a little-endian host equals a
// zero-extended guest read.
uint32_t rom_at(uint32_t off, uint32_t w) {
    uint32_t v = 0;
    memcpy(&v, memory_get_bios_rom_ptr() + off, w);
    return v;
}

// Drops the calls whose name begins with trace_ and keeps the others in order, so the routing
// checks see device traffic alone. Trace records are counted separately.
std::vector<FakeCall> device_calls() {
    std::vector<FakeCall> out;
    for (auto& c : fake::calls)
        if (c.what.rfind("trace_", 0) != 0) out.push_back(c);
    return out;
}

class MemoryMap : public ::testing::Test {
protected:
    void SetUp() override { fake_boot(false); }
};

// ---- storage regions ----
enum class Expect { Same, Rom, Zero, Ones };
struct StorageCase {
    const char* name;
    bool ram_8mb;
    // The write and read addresses differ where a mirror is tested. With 2 MiB, 0x00201230 keeps
    // its low 21 bits and lands on 0x00001230; with 8 MiB the same pair must stay separate and
    // read zero.
    uint32_t write_phys;
    uint32_t read_phys;
    // Same expects the written value cut to the width, Rom the loaded image, Zero and Ones a
    // constant whatever was written.
    Expect expect;
};

// The cases sit on region edges: the last word inside and the first address past the end. In 2 MiB
// mode 0x007FFFFC reduces to 0x001FFFFC, which is why that pair reads back the same value.
const StorageCase kStorage[] = {
    {"ram", false, 0x00001230u, 0x00001230u, Expect::Same},
    {"ram 2MiB mirror +2MiB", false, 0x00201230u, 0x00001230u, Expect::Same},
    {"ram 2MiB mirror +6MiB", false, 0x00001230u, 0x00601230u, Expect::Same},
    {"ram 8MiB no mirror at 2MiB", true, 0x00201230u, 0x00001230u, Expect::Zero},
    {"ram 8MiB no mirror at 6MiB", true, 0x00001230u, 0x00601230u, Expect::Zero},
    {"ram 8MiB at 6MiB", true, 0x00601230u, 0x00601230u, Expect::Same},
    {"ram 8MiB last word", true, 0x007FFFFCu, 0x007FFFFCu, Expect::Same},
    {"ram 2MiB last word", false, 0x001FFFFCu, 0x007FFFFCu, Expect::Same},
    {"scratchpad first", false, 0x1F800000u, 0x1F800000u, Expect::Same},
    {"scratchpad last word", false, 0x1F8003FCu, 0x1F8003FCu, Expect::Same},
    {"past scratchpad", false, 0x1F800400u, 0x1F800400u, Expect::Zero},
    {"bios rom", false, 0x1FC00100u, 0x1FC00100u, Expect::Rom},
    {"bios rom last word", false, 0x1FC7FFFCu, 0x1FC7FFFCu, Expect::Rom},
    {"past bios rom", false, 0x1FC80000u, 0x1FC80000u, Expect::Zero},
    {"gpu-dma arena window, nothing allocated", false, 0x00800000u, 0x00800000u, Expect::Zero},
    {"gpu-dma arena window in 8MiB mode", true, 0x00800010u, 0x00800010u, Expect::Zero},
    {"unmapped 0x01000000", false, 0x01000000u, 0x01000000u, Expect::Zero},
    {"unmapped below mod window", false, 0x1EFFFFF0u, 0x1EFFFFF0u, Expect::Zero},
    {"mod window (expansion 1), nothing allocated", false, 0x1F000000u, 0x1F000000u, Expect::Ones},
    {"mod window end", false, 0x1F7FFFFCu, 0x1F7FFFFCu, Expect::Ones},
    {"expansion 3", false, 0x1FA00000u, 0x1FA00000u, Expect::Zero},
    {"past the I/O page", false, 0x1F804000u, 0x1F804000u, Expect::Zero},
};

// Each case runs at three widths with the write and the read each going through three segments, 27
// combinations, so a segment that aliases in just one direction is caught.
TEST_F(MemoryMap, StorageRegionsInEverySegmentAndWidth) {
    for (const StorageCase& c : kStorage) {
        for (uint32_t w : {1u, 2u, 4u}) {
            for (int ws = 0; ws < 3; ++ws) {
                for (int rs = 0; rs < 3; ++rs) {
                    // A new boot per combination keeps a value stored by an earlier one from
                    // satisfying the check.
                    fake_boot(c.ram_8mb);
                    // The pattern depends on address and width. For address 0x1230 and width 4,
                    // the product is 0x7F50 and the shifted width 0x400, giving 0xC3A5216C.
                    const uint32_t value = 0xC3A55A3Cu ^ (c.write_phys * 7u) ^ (w << 8);
                    write_w(kSeg[ws] | c.write_phys, value, w);
                    const uint32_t got = read_w(kSeg[rs] | c.read_phys, w);
                    uint32_t want = 0;
                    switch (c.expect) {
                    case Expect::Same: want = value & mask_of(w); break;
                    case Expect::Rom: want = rom_at(c.read_phys - 0x1FC00000u, w); break;
                    case Expect::Zero: want = 0; break;
                    case Expect::Ones: want = mask_of(w); break;
                    }
                    EXPECT_EQ(got, want) << c.name << " width " << w << " write " << kSegName[ws] << " read "
                                         << kSegName[rs];
                    // These counters belong to the I/O page and KSEG2. A miss in the storage
                    // regions reads its constant without touching any of the four.
                    EXPECT_EQ(g_io_openbus_reads + g_io_openbus_writes + g_kseg2_ignored_reads + g_kseg2_ignored_writes,
                              0u)
                        << c.name << ": storage misses are not counted";
                }
            }
        }
    }
}

TEST_F(MemoryMap, RomCannotBeWrittenAndReadsTheLoadedImage) {
    const uint32_t before = psx_read_word(0xBFC00000u);
    EXPECT_EQ(before, rom_at(0, 4));
    // Tries the guest writer through KSEG1 and the host writer through KSEG0, then reads through
    // KUSEG. Both stores must vanish without being counted as ignored or open-bus writes.
    psx_write_word(0xBFC00000u, ~before);
    psx_host_write_word(0x9FC00000u, ~before);
    EXPECT_EQ(psx_read_word(0x1FC00000u), before);
    EXPECT_EQ(g_kseg2_ignored_writes + g_io_openbus_writes, 0u);
}

// ---- KSEG2 and the cache-control word ----
TEST_F(MemoryMap, CacheControlWordAndKseg2) {
    // Only the word form of 0xFFFE0130 reaches the cache-control register, and that access is not
    // counted as ignored.
    psx_write_word(0xFFFE0130u, 0x0001E988u);
    EXPECT_EQ(psx_read_word(0xFFFE0130u), 0x0001E988u);
    EXPECT_EQ(memory_get_cache_ctrl(), 0x0001E988u);
    EXPECT_EQ(g_kseg2_ignored_reads, 0u);

    EXPECT_EQ(psx_read_half(0xFFFE0130u), 0u);
    EXPECT_EQ(g_kseg2_ignored_reads, 1u);
    EXPECT_EQ(psx_read_byte(0xFFFE0130u), 0u);
    EXPECT_EQ(g_kseg2_ignored_reads, 2u);
    // A half store to the register's address is ignored and counted; it must not merge into the
    // stored word.
    psx_write_half(0xFFFE0130u, 0x1234);
    EXPECT_EQ(g_kseg2_ignored_writes, 1u);
    EXPECT_EQ(memory_get_cache_ctrl(), 0x0001E988u);

    EXPECT_EQ(psx_read_word(0xC0000000u), 0u);
    EXPECT_EQ(psx_read_word(0xFFFE0134u), 0u);
    psx_write_word(0xFFFE0000u, 1);
    // Four reads so far: the half and the byte at 0xFFFE0130, then the words at 0xC0000000 and
    // 0xFFFE0134. The two writes are the half store and the word store to 0xFFFE0000.
    EXPECT_EQ(g_kseg2_ignored_reads, 4u);
    EXPECT_EQ(g_kseg2_ignored_writes, 2u);
}

// ---- I/O page routing ----
struct IoCase {
    const char* name;
    uint32_t phys;
    uint32_t width;
    bool write;
    uint32_t value;                  // written value
    // What the device must be asked, with the address after any rounding. extra holds the lane
    // mask of a masked DMA write and is 0 in the other rows.
    std::vector<FakeCall> calls;     // device calls, in order
    int64_t read_result;             // -1: computed by the check below
    // Expected rise of the open-bus counter for this direction: 1 when no device handles that
    // width at that address. Expansion 2 reads give all ones and are not counted.
    uint32_t openbus;                // open-bus count added
};

// Expected values come from the fake's own formula for a device and address, so the table needs no
// copied register contents.
uint32_t rv(const char* dev, uint32_t a) { return fake::reg_value(dev, a); }

// Three ways of handling a narrow access appear here. DMA and MDEC reads fetch the aligned word
// and shift out the lane: a half at 0x1F8010F6 reads 0x1F8010F4 and takes bits 16 to 31. A narrow
// DMA write passes value and mask in place, so 0xBEEF there becomes 0xBEEF0000 with mask
// 0xFFFF0000. A byte write to a timer or MDEC reads the word first and writes it back merged; at
// 0x1F801109 the byte replaces bits 8 to 15.
std::vector<IoCase> io_cases() {
    return {
        // serial ports
        {"sio word read", 0x1F801044u, 4, false, 0, {{"sio_read", 0x1F801044u, 0, 0}}, rv("sio", 0x1F801044u) & 0xFFFF, 0},
        {"sio half read", 0x1F80104Au, 2, false, 0, {{"sio_read", 0x1F80104Au, 0, 0}}, rv("sio", 0x1F80104Au) & 0xFFFF, 0},
        {"sio byte read rounds down", 0x1F801041u, 1, false, 0, {{"sio_read", 0x1F801040u, 0, 0}},
         rv("sio", 0x1F801040u) & 0xFF, 0},
        {"sio port 1 byte read is unmapped", 0x1F801050u, 1, false, 0, {}, 0, 1},
        {"sio port 1 half read", 0x1F801054u, 2, false, 0, {{"sio_read", 0x1F801054u, 0, 0}},
         rv("sio", 0x1F801054u) & 0xFFFF, 0},
        {"sio word write", 0x1F801040u, 4, true, 0x11223344u, {{"sio_write", 0x1F801040u, 0x11223344u, 0}}, 0, 0},
        {"sio half write", 0x1F80104Au, 2, true, 0xABCD, {{"sio_write", 0x1F80104Au, 0xABCD, 0}}, 0, 0},
        {"sio byte write rounds down", 0x1F80105Bu, 1, true, 0x5A, {{"sio_write", 0x1F801058u, 0x5A, 0}}, 0, 0},
        // DMA
        {"dma word read", 0x1F8010F4u, 4, false, 0, {{"dma_read", 0x1F8010F4u, 0, 0}}, rv("dma", 0x1F8010F4u), 0},
        {"dma half read upper lane", 0x1F8010F6u, 2, false, 0, {{"dma_read", 0x1F8010F4u, 0, 0}},
         rv("dma", 0x1F8010F4u) >> 16, 0},
        {"dma byte read lane 1", 0x1F8010A5u, 1, false, 0, {{"dma_read", 0x1F8010A4u, 0, 0}},
         (rv("dma", 0x1F8010A4u) >> 8) & 0xFF, 0},
        {"dma word write", 0x1F8010A8u, 4, true, 0x01000401u, {{"dma_write", 0x1F8010A8u, 0x01000401u, 0}}, 0, 0},
        {"dma half write upper lane", 0x1F8010F6u, 2, true, 0xBEEF,
         {{"dma_write_masked", 0x1F8010F4u, 0xBEEF0000u, 0xFFFF0000u}}, 0, 0},
        {"dma byte write lane 3", 0x1F8010F7u, 1, true, 0x84, {{"dma_write_masked", 0x1F8010F4u, 0x84000000u, 0xFF000000u}},
         0, 0},
        // root counters
        {"timers word read", 0x1F801110u, 4, false, 0, {{"timers_read", 0x1F801110u, 0, 0}}, rv("timers", 0x1F801110u), 0},
        {"timers half read", 0x1F801124u, 2, false, 0, {{"timers_read", 0x1F801124u, 0, 0}},
         rv("timers", 0x1F801124u) & 0xFFFF, 0},
        {"timers byte read is unmapped", 0x1F801100u, 1, false, 0, {}, 0, 1},
        {"timers half write", 0x1F801104u, 2, true, 0x0148, {{"timers_write", 0x1F801104u, 0x0148, 0}}, 0, 0},
        {"timers byte write merges into the word",
         0x1F801109u,
         1,
         true,
         0xAB,
         {{"timers_read", 0x1F801108u, 0, 0},
          {"timers_write", 0x1F801108u, (rv("timers", 0x1F801108u) & ~0xFF00u) | 0xAB00u, 0}},
         0,
         0},
        // CD-ROM
        {"cdrom byte read", 0x1F801803u, 1, false, 0, {{"cdrom_read", 0x1F801803u, 0, 0}}, rv("cdrom", 0x1F801803u) & 0xFF, 0},
        {"cdrom word read", 0x1F801800u, 4, false, 0, {{"cdrom_read", 0x1F801800u, 0, 0}}, rv("cdrom", 0x1F801800u) & 0xFF, 0},
        {"cdrom half read is unmapped", 0x1F801802u, 2, false, 0, {}, 0, 1},
        {"cdrom byte write", 0x1F801802u, 1, true, 0x1F, {{"cdrom_write", 0x1F801802u, 0x1F, 0}}, 0, 0},
        {"cdrom half write is unmapped", 0x1F801800u, 2, true, 0x1, {}, 0, 1},
        // GPU
        {"gpuread", 0x1F801810u, 4, false, 0, {{"gpuread", 0, 0, 0}}, rv("gpuread", 0), 0},
        {"gpustat", 0x1F801814u, 4, false, 0, {{"gpustat", 0, 0, 0}}, rv("gpustat", 0), 0},
        {"gpustat half read is unmapped", 0x1F801814u, 2, false, 0, {}, 0, 1},
        {"gpu byte read is unmapped", 0x1F801810u, 1, false, 0, {}, 0, 1},
        {"gp0 word write", 0x1F801810u, 4, true, 0xE1000000u,
         {{"gp0_source", 0x1F801810u, 0, 0}, {"gp0", 0, 0xE1000000u, 0}}, 0, 0},
        {"gp0 half write is unmapped", 0x1F801810u, 2, true, 0x1234, {}, 0, 1},
        {"gp1 word write", 0x1F801814u, 4, true, 0x03000000u, {{"gp1", 0, 0x03000000u, 0}}, 0, 0},
        {"gp1 byte write is unmapped", 0x1F801814u, 1, true, 0x3, {}, 0, 1},
        // MDEC
        {"mdec status", 0x1F801824u, 4, false, 0, {{"mdec_read", 0x1F801824u, 0, 0}}, rv("mdec", 0x1F801824u), 0},
        {"mdec word read between ports is unmapped", 0x1F801822u, 4, false, 0, {}, 0, 1},
        {"mdec half read upper lane", 0x1F801826u, 2, false, 0, {{"mdec_read", 0x1F801824u, 0, 0}},
         rv("mdec", 0x1F801824u) >> 16, 0},
        {"mdec word write", 0x1F801820u, 4, true, 0x30000010u, {{"mdec_write", 0x1F801820u, 0x30000010u, 0}}, 0, 0},
        {"mdec byte write merges",
         0x1F801827u,
         1,
         true,
         0x80,
         {{"mdec_read", 0x1F801824u, 0, 0},
          {"mdec_write", 0x1F801824u, (rv("mdec", 0x1F801824u) & 0x00FFFFFFu) | 0x80000000u, 0}},
         0,
         0},
        // SPU
        {"spu half read", 0x1F801DAEu, 2, false, 0, {{"spu_read", 0x1F801DAEu, 0, 0}}, rv("spu", 0x1F801DAEu) & 0xFFFF, 0},
        {"spu word read", 0x1F801C00u, 4, false, 0, {{"spu_read", 0x1F801C00u, 0, 0}}, rv("spu", 0x1F801C00u) & 0xFFFF, 0},
        {"spu byte read is unmapped", 0x1F801D80u, 1, false, 0, {}, 0, 1},
        {"spu half write", 0x1F801DAAu, 2, true, 0xC000, {{"spu_write", 0x1F801DAAu, 0xC000, 0}}, 0, 0},
        {"spu byte write is unmapped", 0x1F801DAAu, 1, true, 0xC0, {}, 0, 1},
        // expansion 2 and holes
        // nothing answers in expansion 2: the bus reads all ones
        {"expansion 2 byte read", 0x1F802041u, 1, false, 0, {}, 0xFF, 0},
        {"expansion 2 word read", 0x1F802020u, 4, false, 0, {}, 0xFFFFFFFF, 0},
        {"expansion 2 half read", 0x1F802020u, 2, false, 0, {}, 0xFFFF, 0},
        {"expansion 2 byte write", 0x1F802041u, 1, true, 0x55, {}, 0, 0},
        {"expansion 2 half write is unmapped", 0x1F802040u, 2, true, 0x55, {}, 0, 1},
        {"ram size register word above it", 0x1F801064u, 4, false, 0, {}, 0, 1},
        {"hole after interrupt registers", 0x1F801078u, 4, true, 1, {}, 0, 1},
        {"hole after timers", 0x1F801130u, 4, false, 0, {}, 0, 1},
        {"expansion 2 upper half", 0x1F803000u, 4, false, 0, {}, 0xFFFFFFFF, 0},
    };
}

// Repeats each row in the three segments and checks the calls, the result and the counters, so a
// new row in the table needs no further code.
TEST_F(MemoryMap, IoPageRoutesEachWidthAsTheMapSays) {
    for (const IoCase& c : io_cases()) {
        for (int seg = 0; seg < 3; ++seg) {
            // The call log, the open-bus counts and the sync count must start from zero, since the
            // checks below compare exact numbers.
            fake_boot(false);
            const uint32_t a = kSeg[seg] | c.phys;
            uint32_t got = 0;
            if (c.write) write_w(a, c.value, c.width);
            else got = read_w(a, c.width);
            const auto calls = device_calls();
            // Stops here on a different number of calls, because the loop below indexes both lists
            // with the same i.
            ASSERT_EQ(calls.size(), c.calls.size()) << c.name << " " << kSegName[seg];
            for (size_t i = 0; i < calls.size(); ++i) {
                EXPECT_EQ(calls[i].what, c.calls[i].what) << c.name;
                EXPECT_EQ(calls[i].addr, c.calls[i].addr) << c.name;
                EXPECT_EQ(calls[i].value, c.calls[i].value) << c.name;
                EXPECT_EQ(calls[i].extra, c.calls[i].extra) << c.name;
            }
            if (!c.write) EXPECT_EQ(got, (uint32_t)c.read_result) << c.name;
            EXPECT_EQ(c.write ? g_io_openbus_writes : g_io_openbus_reads, c.openbus) << c.name;
            // The opposite direction's counter must stay at zero, which catches a write miss
            // counted as a read.
            EXPECT_EQ(c.write ? g_io_openbus_reads : g_io_openbus_writes, 0u) << c.name;
            // common steps: one device sync, one access count, one trace record
            EXPECT_EQ(fake::mmio_syncs, 1u) << c.name;
            EXPECT_EQ(g_mmio_access_count, 1u) << c.name;
            EXPECT_EQ(fake::calls_of(c.write ? "trace_mmio_write" : "trace_mmio_read").size(), 1u) << c.name;
            // The check above wants exactly 1, so the global count is set back by hand before the
            // next access.
            g_mmio_access_count = 0;
        }
    }
}

TEST_F(MemoryMap, DebugTtyRegisterTakesByteStoresInEverySegment) {
    // Empties the terminal's text first, so that the snapshot below holds only what this test
    // stores.
    psx_guest_tty_reset();
    // One letter per segment, in table order: a through KUSEG, b through KSEG0 and c through
    // KSEG1.
    for (int s = 0; s < 3; ++s) psx_write_byte(kSeg[s] | 0x1F802023u, (uint8_t)('a' + s));
    // other widths and the neighbouring registers print nothing
    psx_write_half(0xBF802022u, 0x4242u);
    // This word store, like the half store before it, covers the byte at 0x1F802023 and must still
    // print nothing: the width decides, not the overlap.
    psx_write_word(0xBF802020u, 0x43434343u);
    psx_write_byte(0xBF802021u, 'x');
    psx_write_byte(0xBF802080u, 'y');
    char buf[16] = {};
    // Three characters go into a zeroed 16-byte buffer, which leaves it terminated for the string
    // comparison.
    ASSERT_EQ(psx_guest_tty_snapshot(buf, sizeof buf, nullptr), 3u);
    EXPECT_STREQ(buf, "abc");
    psx_guest_tty_reset();
}

TEST_F(MemoryMap, MmioReadTraceCarriesTheValueTruncatedToTheWidth) {
    (void)psx_read_half(0x1F801DAEu);
    const auto t = fake::calls_of("trace_mmio_read");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].addr, 0x1F801DAEu);
    // The fake device may answer with more than 16 bits; the trace must hold what the guest
    // received, and the width in bytes goes in extra.
    EXPECT_EQ(t[0].value, rv("spu", 0x1F801DAEu) & 0xFFFF);
    EXPECT_EQ(t[0].extra, 2u);
}

TEST_F(MemoryMap, ShadowMmioWatchIsAddedPerIoAccess) {
    g_shadow_mmio_hits = 0;
    // The watch value is added to the hit count on each I/O access, so one read and one write with
    // a watch of 3 give 6.
    g_shadow_mmio_watch = 3;
    (void)psx_read_word(0x1F801814u);
    psx_write_word(0x1F801814u, 0);
    (void)psx_read_word(0x80000000u);  // RAM does not count
    EXPECT_EQ(g_shadow_mmio_hits, 6u);
}

TEST_F(MemoryMap, PlainStorageRegistersMergeLanes) {
    // Little-endian lanes: from 0x11223344 the half at offset 2 is 0x1122 and the byte at offset 1
    // is 0x33. Storing 0xEE at offset 3 gives 0xEE223344, and the half 0x5566 at offset 0 then
    // gives 0xEE225566.
    psx_write_word(0x1F801008u, 0x11223344u);
    EXPECT_EQ(psx_read_half(0x1F80100Au), 0x1122u);
    EXPECT_EQ(psx_read_byte(0x1F801009u), 0x33u);
    psx_write_byte(0x1F80100Bu, 0xEE);
    psx_write_half(0x1F801008u, 0x5566);
    EXPECT_EQ(psx_read_word(0x1F801008u), 0xEE225566u);

    psx_write_word(0x1F801060u, 0x00000B88u);
    // Offset 2 is bits 16 to 23, so 0x07 turns 0x00000B88 into 0x00070B88.
    psx_write_byte(0x1F801062u, 0x07);
    EXPECT_EQ(psx_read_word(0x1F801060u), 0x00070B88u);
    EXPECT_EQ(psx_read_half(0x1F801062u), 0x0007u);
    psx_write_word(0x1F801061u, 0xFFFFFFFFu);  // word forms other than 0x1F801060 are unmapped
    EXPECT_EQ(g_io_openbus_writes, 1u);
    EXPECT_EQ(psx_read_word(0x1F801060u), 0x00070B88u);
}

// ---- interrupt status and mask ----
TEST_F(MemoryMap, IstatAcknowledgeClearsOnlyZeroBitsWithinTheLane) {
    i_stat = 0x7FFu | 0x1000u;  // a bit above 10 is outside the register
    // Writing a one keeps a pending bit and writing a zero acknowledges it, so all ones change
    // nothing.
    psx_write_word(0x1F801070u, 0xFFFFFFFFu);
    EXPECT_EQ(i_stat, 0x17FFu);
    EXPECT_EQ(g_vblank_ack_count, 0u);

    // Clears the eleven register bits and leaves bit 12, which is outside the register. Bit 0 goes
    // from 1 to 0, and that counts as a vblank acknowledgement.
    psx_write_word(0x1F801070u, 0);
    EXPECT_EQ(i_stat, 0x1000u);
    EXPECT_EQ(g_vblank_ack_count, 1u);

    i_stat = 0x7FFu;
    // A narrow store may touch only its own lane: bits 8 to 10 go and the low byte stays pending.
    // Bit 0 is untouched, so no acknowledgement is counted.
    psx_write_byte(0x1F801071u, 0x00);  // lane bits 8-15
    EXPECT_EQ(i_stat, 0x0FFu);
    // 0xFFFE has a zero in bit 0 alone, so 0x0FF becomes 0x0FE and the acknowledgement count rises
    // to 2.
    psx_write_half(0x1F801070u, 0xFFFE);
    EXPECT_EQ(i_stat, 0x0FEu);
    EXPECT_EQ(g_vblank_ack_count, 2u);
    psx_write_half(0x1F801072u, 0);  // upper lane holds no register bits
    EXPECT_EQ(i_stat, 0x0FEu);
    EXPECT_GE(fake::irq_refreshes, 4u);
}

TEST_F(MemoryMap, IstatReadTicksTheSerialPortOutsideRenderPasses) {
    // 0x0485 has bits in both low bytes: the byte read at offset 1 gives 0x04, and the upper half
    // reads 0 because no register bits lie there.
    i_stat = 0x0485u;
    EXPECT_EQ(psx_read_word(0x1F801070u), 0x0485u);
    EXPECT_EQ(psx_read_byte(0x1F801071u), 0x04u);
    EXPECT_EQ(psx_read_half(0x1F801072u), 0u);
    const auto ticks = fake::calls_of("sio_tick");
    // One tick per read whatever its width or lane, so the three reads above give three.
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].addr, 0u);
}

TEST_F(MemoryMap, ImaskMaskedWritesAndTrace) {
    // The register keeps its low eleven bits, so all ones are stored as 0x7FF.
    psx_write_word(0x1F801074u, 0xFFFFFFFFu);
    EXPECT_EQ(i_mask, 0x7FFu);
    psx_write_word(0x1F801074u, 0x0300u);
    EXPECT_EQ(i_mask, 0x300u);

    // The byte replaces bits 0 to 7 and leaves the rest: 0x300 with 0x80 gives 0x380. It is the
    // third write, hence the total of 3 below.
    psx_write_byte(0x1F801074u, 0x80);
    EXPECT_EQ(i_mask, 0x380u);
    uint32_t next = 0;
    uint64_t total = 0;
    const PsxImaskTraceRecord* ring = memory_get_imask_trace(&next, &total);
    ASSERT_EQ(total, 3u);
    // next is the slot to be filled next, so the latest record is one before it. Adding the ring
    // size first keeps the unsigned subtraction from wrapping when next is 0.
    const PsxImaskTraceRecord& r = ring[(next + PSX_IMASK_TRACE_SIZE - 1) % PSX_IMASK_TRACE_SIZE];
    EXPECT_EQ(r.old_mask, 0x300u);
    EXPECT_EQ(r.new_mask, 0x380u);
    EXPECT_EQ(r.width_bits, 8u);
    EXPECT_EQ(r.bit7_set, 1u);
    EXPECT_EQ(r.bit7_cleared, 0u);

    psx_write_half(0x1F801076u, 0xFFFF);  // upper lane: no register bits
    EXPECT_EQ(i_mask, 0x380u);
    psx_write_half(0x1F801074u, 0x0001);
    EXPECT_EQ(i_mask, 0x001u);
    // next is still the value fetched earlier. The upper-lane store took that slot although it
    // changed nothing, so the store of 0x0001 is one further on; it cleared bit 7, as 0x380 became
    // 0x001.
    EXPECT_EQ(ring[(next + 1) % PSX_IMASK_TRACE_SIZE].width_bits, 16u);
    EXPECT_EQ(ring[(next + 1) % PSX_IMASK_TRACE_SIZE].bit7_cleared, 1u);
    EXPECT_GE(memory_get_imask_bit7_set_count(), 1u);
    EXPECT_GE(memory_get_imask_bit7_clear_count(), 1u);
    EXPECT_EQ(psx_read_byte(0x1F801075u), 0x00u);
    EXPECT_EQ(psx_read_word(0x1F801074u), 0x001u);

    const auto handoff = fake::calls_of("sio_handoff");
    ASSERT_FALSE(handoff.empty());
    // The serial port is handed the old and the new mask, in that order, for the last change.
    EXPECT_EQ(handoff.back().addr, 0x380u);
    EXPECT_EQ(handoff.back().value, 0x001u);
}

// ---- render-pass read gate ----
TEST_F(MemoryMap, RenderPassRefusesDeviceReadsWithoutSideEffects) {
    // Kept as a baseline, because a refused read must leave the access count as it was.
    const uint64_t accesses = g_mmio_access_count;
    g_psx_render_pass_active = 1;
    // Inside a render pass, reads that could change a device are answered with 0 before the sync,
    // the access count and the device call.
    EXPECT_EQ(psx_read_half(0x1F801DAEu), 0u);
    EXPECT_EQ(psx_read_byte(0x1F801800u), 0u);
    EXPECT_EQ(psx_read_word(0x1F801044u), 0u);
    EXPECT_EQ(fake::mmio_syncs, 0u);
    EXPECT_EQ(g_mmio_access_count, accesses);
    EXPECT_TRUE(device_calls().empty());

    i_stat = 0x5;
    EXPECT_EQ(psx_read_word(0x1F801070u), 0x5u);  // allowed, no serial tick in a pass
    EXPECT_TRUE(fake::calls_of("sio_tick").empty());
    g_psx_render_pass_active = 0;
}

// ---- cache isolation ----
TEST_F(MemoryMap, IsolatedCacheStoresGoToScratchpadOnlyForGuestStores) {
    g_parity_trace_armed = 1; // so that a tracked store would be seen
    // Bit 16 of the COP0 status register is the isolate-cache bit. While it is set, guest stores
    // must not reach RAM.
    uint32_t sr = 0x00010000u;
    // Written before the status pointer is installed, because an isolated store to this address
    // leaves the cache control unchanged, as checked further down.
    psx_write_word(0xFFFE0130u, 0x80u);
    memory_set_sr_ptr(&sr);
    EXPECT_EQ(memory_get_sr(), 0x00010000u);
    // With this cache control the store lands in the scratchpad at the address modulo 1 KiB:
    // 0x80001000 goes to 0x1F800000, and RAM keeps its zero.
    psx_write_word(0x80001000u, 0xDEADBEEFu);
    EXPECT_EQ(psx_read_word(0x1F800000u), 0xDEADBEEFu);
    EXPECT_EQ(psx_read_word(0x80001000u), 0u);
    EXPECT_EQ(fake::isc_stores, 1u);
    const auto isc = fake::calls_of("isc");
    ASSERT_EQ(isc.size(), 1u);
    EXPECT_EQ(isc[0].addr, 0x80001000u);
    EXPECT_EQ(isc[0].value, 0xDEADBEEFu);
    // The hook also receives the cache-control value in force at the time of the store.
    EXPECT_EQ(isc[0].extra, 0x80u);
    EXPECT_EQ(fake::parity_notes, 0u) << "isolated stores skip all RAM tracking";
    g_parity_trace_armed = 0;

    // Host stores bypass isolation and reach RAM even while the bit is set.
    psx_host_write_word(0x80001000u, 0x01020304u);
    EXPECT_EQ(psx_read_word(0x80001000u), 0x01020304u);

    psx_write_word(0xFFFE0130u, 0x81u);  // isolated too: cache control keeps its value
    EXPECT_EQ(memory_get_cache_ctrl(), 0x80u);

    // Isolation is lifted for one store, the only way here to change the cache control, and then
    // restored.
    sr = 0;
    psx_write_word(0xFFFE0130u, 0x81u);
    sr = 0x00010000u;
    psx_write_byte(0x80001003u, 0x77);  // scratchpad copy off: only the tag update
    // Still the top byte of 0xDEADBEEF, so the 0x77 was not copied to the scratchpad.
    EXPECT_EQ(psx_read_byte(0x1F800003u), 0xDEu);
    // The three are the word store, the isolated store to 0xFFFE0130 and the byte store; the one
    // made with isolation lifted is not included.
    EXPECT_EQ(fake::isc_stores, 3u);

    g_dma_exec_depth = 1;
    psx_write_word(0x80001000u, 0x0A0B0C0Du);
    g_dma_exec_depth = 0;
    EXPECT_EQ(psx_read_word(0x80001000u), 0x0A0B0C0Du) << "DMA ignores isolation";
    // sr is a local variable, so the pointer must be dropped before the test returns. Without a
    // pointer the status reads as 0.
    memory_set_sr_ptr(nullptr);
    EXPECT_EQ(memory_get_sr(), 0u);
}

// ---- host writers: PGXP invalidation and depth ----
TEST_F(MemoryMap, HostAndDmaStoresInvalidatePrecisionShadows) {
    // Ordinary guest stores do not invalidate through this path, in RAM or in the scratchpad; the
    // expectation below wants no call at all.
    psx_write_word(0x80000100u, 1);
    psx_write_word(0x1F800010u, 1);
    EXPECT_TRUE(fake::calls_of("pgxp").empty());
    psx_host_write_half(0x80000100u, 2);
    psx_host_write_byte(0x1F800012u, 2);
    g_dma_exec_depth = 1;
    // The guest writer invalidates too when the depth marks the store as DMA.
    psx_write_word(0xA0000200u, 3);
    g_dma_exec_depth = 0;
    const auto inv = fake::calls_of("pgxp");
    ASSERT_EQ(inv.size(), 3u);
    // RAM addresses arrive as offsets without segment bits, while scratchpad addresses keep their
    // physical form 0x1F800012.
    EXPECT_EQ(inv[0].addr, 0x100u);
    EXPECT_EQ(inv[1].addr, 0x1F800012u);
    EXPECT_EQ(inv[2].addr, 0x200u);
    // The host writers raise this depth around their store and must bring it back to zero.
    EXPECT_EQ(g_host_store_depth, 0);
}

TEST_F(MemoryMap, PeekReadsOnlyAlignedRamScratchpadAndRom) {
    psx_write_word(0x80000040u, 0xCAFEF00Du);
    psx_write_word(0x1F800040u, 0x12345678u);
    uint32_t v = 0;
    // Returns 1 when the address can be read and stores the word, or 0 for a refusal. The accepted
    // addresses here use different segments for RAM, scratchpad and ROM.
    EXPECT_EQ(psx_peek_word(0x00000040u, &v), 1);
    EXPECT_EQ(v, 0xCAFEF00Du);
    EXPECT_EQ(psx_peek_word(0x9F800040u, &v), 1);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_EQ(psx_peek_word(0xBFC00000u, &v), 1);
    EXPECT_EQ(v, rom_at(0, 4));
    // Refused in turn: a misaligned address, KSEG2, a device register, expansion 1, and the first
    // address past the scratchpad.
    EXPECT_EQ(psx_peek_word(0x80000042u, &v), 0);
    EXPECT_EQ(psx_peek_word(0xC0000000u, &v), 0);
    EXPECT_EQ(psx_peek_word(0x1F801070u, &v), 0);
    EXPECT_EQ(psx_peek_word(0x1F000000u, &v), 0);
    EXPECT_EQ(psx_peek_word(0x1F800400u, &v), 0);
    // A null result pointer is allowed, for callers that just want to know whether the address is
    // readable.
    EXPECT_EQ(psx_peek_word(0x801FFFFCu, nullptr), 1);
    EXPECT_EQ(psx_peek_word(0x80200000u, nullptr), 1) << "masked into RAM";
    // Peeking must not disturb the machine, so not even a device sync may have happened, including
    // for the refused register.
    EXPECT_EQ(fake::mmio_syncs, 0u);
}

// Translated code has no alignment checks: a misaligned access at the very
// end of a buffer must stay inside our storage (this binary runs under ASan).
TEST_F(MemoryMap, MisalignedAccessAtBufferEndsStaysInBounds) {
    // With 8 MiB the last RAM byte is 0x807FFFFF, so a word at 0x807FFFFE reaches two bytes beyond
    // the guest's RAM and must still read back whole.
    fake_boot(true);
    psx_write_word(0x807FFFFEu, 0xA1B2C3D4u);
    EXPECT_EQ(psx_read_word(0x807FFFFEu), 0xA1B2C3D4u);
    EXPECT_EQ(psx_read_half(0x807FFFFEu), 0xC3D4u);
    // The low byte 0x88 lands on the last RAM byte and the high byte falls past it.
    psx_write_half(0x807FFFFFu, 0x9988);
    EXPECT_EQ(psx_read_byte(0x807FFFFFu), 0x88u);

    // The bytes 44, 33, 22 and 11 go to offsets 0x3FD to 0x400, so the last scratchpad byte holds
    // 0x22 and one byte lies beyond the end.
    psx_write_word(0x1F8003FDu, 0x11223344u);
    EXPECT_EQ(psx_read_word(0x1F8003FDu), 0x11223344u);
    EXPECT_EQ(psx_read_byte(0x1F8003FFu), 0x22u);
    (void)psx_read_word(0xBFC7FFFFu);
    uint32_t v = 0;
    EXPECT_EQ(psx_peek_word(0x807FFFFCu, &v), 1);
}

// ---- store bookkeeping ----
TEST_F(MemoryMap, StoreCountersAndLastStoreTracking) {
    // The store count runs on across tests, so only the difference is compared.
    const uint64_t before = g_guest_store_count;
    g_psx_track_last_store = 1;
    psx_write_word(0x80000010u, 0x55u);
    EXPECT_EQ(g_guest_last_store_addr, 0x80000010u);
    EXPECT_EQ(g_guest_last_store_val, 0x55u);
    psx_write_byte(0x80000011u, 1);
    // A narrow store sets the address to all ones, so the earlier word is not taken for the latest
    // store.
    EXPECT_EQ(g_guest_last_store_addr, 0xFFFFFFFFu);
    g_psx_track_last_store = 0;
    // Tracking is off and the target is a device, yet the store is still counted: word, byte and
    // this one make three.
    psx_write_word(0x1F801814u, 0);
    EXPECT_EQ(g_guest_store_count, before + 3);
}

TEST_F(MemoryMap, WordStoresToThe79D44WordAreTraced) {
    // The ring and its sequence number run on across tests, so records are found relative to this
    // value.
    const uint64_t seq = g_d44_seq;
    psx_write_word(0x80079D44u, 0x11u);
    g_debug_last_store_pc = 0x80012345u;
    psx_write_word(0x00079D44u, 0x22u);
    psx_write_half(0x80079D44u, 0x33u);  // half stores are not traced
    ASSERT_EQ(g_d44_seq, seq + 2);
    // The sequence number masked with 31 gives the slot. This is the second record, made through
    // KUSEG, and its old value 0x11 shows that both addresses reach the same word.
    const PsxGameWordStore& r = g_d44_ring[(seq + 1) & 31];
    EXPECT_EQ(r.seq, seq + 1);
    EXPECT_EQ(r.value, 0x22u);
    EXPECT_EQ(r.old_value, 0x11u);
    EXPECT_EQ(r.store_pc, 0x80012345u);
}

TEST_F(MemoryMap, RamStoresFeedDiagnosticsWithTheDmaInitiatorAsWriter) {
    psx_write_word(0x80000100u, 1);
    EXPECT_EQ(fake::calls_of("parity").size(), 0u) << "observers are asked only while armed";
    EXPECT_EQ(fake::card_checks, 0u);
    g_parity_trace_armed = 1;
    g_card_data_writes_armed = 1;
    g_debug_last_store_pc = 0x80010000u;
    psx_write_half(0x80000200u, 1);
    g_dma_exec_depth = 1;
    // While DMA runs, stores are charged to this pc rather than to the last storing instruction,
    // which still reads 0x80010000; the second record must carry 0x80020000.
    g_dma_initiator_pc = 0x80020000u;
    psx_write_word(0x80000300u, 1);
    g_dma_exec_depth = 0;
    const auto p = fake::calls_of("parity");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].addr, 0x200u);
    // value is the width in bytes here, not the stored data, which was 1.
    EXPECT_EQ(p[0].value, 2u);
    EXPECT_EQ(p[0].extra, 0x80010000u);
    EXPECT_EQ(p[1].extra, 0x80020000u);
    EXPECT_EQ(fake::card_checks, 2u);
    // Both switches are global and are turned off again so that stores in later tests are not
    // reported.
    g_parity_trace_armed = 0;
    g_card_data_writes_armed = 0;
}

}  // namespace
