// The bus's public accessors around the raw decoding: load/store log and
// data-shard hooks, the overlay flush hook, the RAM read watch, the low-RAM
// write guards, the GP0 source rule, memory_init and the RAM size request.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/boot_phase.h"
#include "memory_test_fakes.h"
#include "psx_memory.h"
#include "core/dma.h"
#include "diagnostics/diag_hooks.h"
#include "overlay/overlay_services.h"

namespace {

class MemoryHooks : public ::testing::Test {
protected:
    // False selects the 2 MiB RAM layout; true would boot with 8 MiB.
    void SetUp() override { fake_boot(false); }
};

TEST_F(MemoryHooks, ReplayModeTakesLoadsFromTheLogAndNeverWrites) {
    psx_write_word(0x80000100u, 0x11111111u);
    // Mode 2 is replay: reads return the log's value cut to the access width, so 0x2222 reads as
    // 0x22 for a byte. Guest and host stores are still reported to the log but leave memory alone.
    g_ls_mode = 2;
    fake::ls_replay_value = 0x2222u;
    EXPECT_EQ(psx_read_word(0x80000100u), 0x2222u);
    EXPECT_EQ(psx_read_half(0x80000100u), 0x2222u);
    EXPECT_EQ(psx_read_byte(0x80000100u), 0x22u);
    psx_write_word(0x80000100u, 0x33333333u);
    psx_host_write_byte(0x80000100u, 0x44);
    // Logging goes off before the check, so this read comes from RAM and is not counted among the
    // three.
    g_ls_mode = 0;
    EXPECT_EQ(psx_read_word(0x80000100u), 0x11111111u);
    EXPECT_EQ(fake::ls_reads, 3u);
    EXPECT_EQ(fake::ls_writes, 2u);
    const auto r = fake::calls_of("ls_read");
    EXPECT_EQ(r[0].value, 0u) << "replay passes no value";
    // extra carries the access width in bytes; the second read was a half.
    EXPECT_EQ(r[1].extra, 2u);
}

TEST_F(MemoryHooks, RecordModeLogsEveryAccessOnceOutsideDmaAndExceptions) {
    // Mode 1 is recording: accesses reach memory as usual and are also logged with the value seen,
    // here the upper half of 0xABCD1234.
    g_ls_mode = 1;
    psx_write_word(0x80000100u, 0xABCD1234u);
    EXPECT_EQ(psx_read_half(0x80000102u), 0xABCDu);
    EXPECT_EQ(fake::ls_writes, 1u);
    EXPECT_EQ(fake::ls_reads, 1u);
    EXPECT_EQ(fake::calls_of("ls_read")[0].value, 0xABCDu);

    // Accesses made while an exception is handled reach memory but stay out of the log.
    fake::in_exception = 1;
    EXPECT_EQ(psx_read_byte(0x80000100u), 0x34u);
    psx_write_byte(0x80000100u, 1);
    fake::in_exception = 0;
    EXPECT_EQ(fake::ls_reads, 1u);
    EXPECT_EQ(fake::ls_writes, 1u);
    EXPECT_EQ(psx_read_byte(0x80000100u), 1u) << "the store still happened";

    // A nonzero depth marks the accesses as DMA, which the recorder skips; g_ls_suppress_record
    // has the same effect for other code.
    g_dma_exec_depth = 1;
    (void)psx_read_word(0x80000100u);
    psx_write_word(0x80000100u, 2);
    g_dma_exec_depth = 0;
    g_ls_suppress_record = 1;
    (void)psx_read_word(0x80000100u);
    g_ls_suppress_record = 0;
    g_ls_mode = 0;
    // The second read is the byte check made after the exception flag was cleared. The DMA pair
    // and the suppressed read added nothing.
    EXPECT_EQ(fake::ls_reads, 2u);
    EXPECT_EQ(fake::ls_writes, 1u);
}

// Bytes too: a memoised call's byte reads and writes belong to its shard.
TEST_F(MemoryHooks, DataShardNotesCoverEveryWidth) {
    g_ds_recording = 1;
    (void)psx_read_word(0x80000010u);
    (void)psx_read_half(0x80000010u);
    (void)psx_read_byte(0x80000010u);
    psx_write_word(0x80000010u, 1);
    psx_write_half(0x80000010u, 1);
    psx_write_byte(0x80000010u, 1);
    EXPECT_EQ(fake::ds_reads, 3u);
    EXPECT_EQ(fake::ds_writes, 3u);

    // During DMA a read is not noted, and a store goes to the separate DMA count instead of the
    // ordinary one.
    g_dma_exec_depth = 1;
    (void)psx_read_word(0x80000010u);
    psx_write_word(0x80000010u, 1);
    g_dma_exec_depth = 0;
    EXPECT_EQ(fake::ds_reads, 3u);
    EXPECT_EQ(fake::ds_dma_writes, 1u);

    // Inside an exception neither direction is noted, so both totals stay at three.
    fake::in_exception = 1;
    (void)psx_read_word(0x80000010u);
    psx_write_word(0x80000010u, 1);
    fake::in_exception = 0;
    g_ds_recording = 0;
    EXPECT_EQ(fake::ds_reads, 3u);
    EXPECT_EQ(fake::ds_writes, 3u);
}

int s_flushes;
void count_flush() { ++s_flushes; }

// The three stores go to RAM, to a device register and through the host writer, and each must
// flush once. The read must not, so the count is 3.
TEST_F(MemoryHooks, OverlayFlushRunsBeforeEveryStore) {
    s_flushes = 0;
    g_overlay_flush_pending_cycles = count_flush;
    psx_write_word(0x80000000u, 1);
    psx_write_byte(0x1F801800u, 1);
    psx_host_write_half(0x80000000u, 1);
    (void)psx_read_word(0x80000000u);
    // The hook is a global function pointer; it is cleared so that later tests do not call
    // count_flush.
    g_overlay_flush_pending_cycles = nullptr;
    EXPECT_EQ(s_flushes, 3);
}

TEST_F(MemoryHooks, RamReadWatchSeesWordReadsOnly) {
    psx_write_word(0x80000400u, 0x77u);
    g_ram_read_watch_active = 1;
    (void)psx_read_word(0xA0000400u);
    (void)psx_read_half(0x80000400u);
    (void)psx_read_byte(0x80000400u);
    (void)psx_peek_word_untraced(0x80000400u);
    g_ram_read_watch_active = 0;
    const auto w = fake::calls_of("ram_watch");
    // Four reads give two notes. The first carries the RAM offset 0x400, with the segment bits of
    // 0xA0000400 removed.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].addr, 0x400u);
    EXPECT_EQ(w[0].value, 0x77u);
}

// ---- low-RAM write guards ----
struct GuardCase {
    const char* name;
    uint32_t pc;
    uint32_t addr;
    bool needs_retail_code;  // dropped only while the code at pc matches the retail ROM
    // Where the word checked by the guard lies in RAM and in the ROM image. For the store at
    // 0x80056EB4 the RAM offset is 0x56EB4 and the ROM offset 0x3EEB4; the two words must be equal
    // for the guard to act.
    uint32_t ram_off, rom_off;
};

const GuardCase kGuards[] = {
    {"bios low-vector clear 0xBFC04E90", 0xBFC04E90u, 0x80000000u, false, 0, 0},
    {"bios 0xBFC0D634", 0xBFC0D634u, 0x00000000u, false, 0, 0},
    {"shell 0x80012434", 0x80012434u, 0x80000000u, false, 0, 0},
    {"shell 0x800125AC", 0x800125ACu, 0xA0000000u, false, 0, 0},
    {"kernel 0xF00 on word 3", 0x00000F00u, 0x8000000Cu, true, 0xF00, 0x10A00},
    {"game 0x80056EB4", 0x80056EB4u, 0x80000000u, true, 0x56EB4, 0x3EEB4},
    {"game 0x80059C50", 0x80059C50u, 0x80000000u, true, 0x59C50, 0x41C50},
};

// Runs each guard through the four combinations of game started and retail ROM. A guard that needs
// the retail code, with the game started but no retail ROM, must let the store through.
TEST_F(MemoryHooks, LowRamGuardsDropKnownStoresOnlyOnceTheGameRuns) {
    for (const GuardCase& g : kGuards) {
        for (int started = 0; started < 2; ++started) {
            for (int retail = 0; retail < 2; ++retail) {
                // Boots again for each combination, since RAM contents and the checksum set below
                // would otherwise carry over.
                fake_boot(false);
                if (retail) {
                    // Makes the fake image pass for the retail ROM; the word at the guarded pc is
                    // then copied from it so that the code comparison succeeds.
                    fake::set_bios_crc(0x37157331u);
                    uint32_t rom_word = 0;
                    memcpy(&rom_word, memory_get_bios_rom_ptr() + g.rom_off, 4);
                    if (g.needs_retail_code) psx_host_write_word(0x80000000u | g.ram_off, rom_word);
                }
                // Plants a marker through the host writer, at the address without its segment
                // bits, before the game is marked as started. If it survives the guest store, that
                // store was dropped.
                psx_host_write_word(g.addr & 0x1FFFFFFCu, 0x5EED5EEDu);
                psx_game_started_set(started);
                // The guards identify the storing instruction by this global, which the test sets
                // by hand because no guest code runs.
                g_debug_last_store_pc = g.pc;
                psx_write_word(g.addr, 0x12345678u);
                const bool dropped = started && (!g.needs_retail_code || retail);
                EXPECT_EQ(psx_read_word(g.addr), dropped ? 0x5EED5EEDu : 0x12345678u)
                    << g.name << " started " << started << " retail " << retail;
                psx_write_half(g.addr, 0x9999);
                EXPECT_EQ(psx_read_half(g.addr), 0x9999u) << g.name << ": half stores are never guarded";
            }
        }
    }
    g_debug_last_store_pc = 0;
}

// Both halves of a guard's key must match: first a guarded pc stores to the next word, then a pc
// four bytes further on stores to the guarded address. Both stores must land.
TEST_F(MemoryHooks, GuardedPcsOnlyProtectTheirAddress) {
    psx_game_started_set(1);
    g_debug_last_store_pc = 0x80012434u;
    psx_write_word(0x80000004u, 0xAAu);
    EXPECT_EQ(psx_read_word(0x80000004u), 0xAAu);
    g_debug_last_store_pc = 0x80012438u;
    psx_write_word(0x80000000u, 0xBBu);
    EXPECT_EQ(psx_read_word(0x80000000u), 0xBBu);
    g_debug_last_store_pc = 0;
}

// The memory-card event-control-block rule is read from the environment once
// per process, so each setting runs in a freshly started child.
void evcb_scene_and_exit() {
    // Builds the one scene in which the rule can act: retail checksum, matching code word at the
    // storing pc, the expected words from p - 4 to p + 8, and the game started. The outcome leaves
    // as an exit code, because the parent test can see nothing else of the child's memory.
    fake_boot(false);
    fake::set_bios_crc(0x37157331u);
    uint32_t rom_word = 0;
    memcpy(&rom_word, memory_get_bios_rom_ptr() + 0x117E4, 4);
    psx_host_write_word(0x80001CE4u, rom_word);
    const uint32_t p = 0x00010100u;
    psx_host_write_word(p - 4, 0xF0000011u);
    psx_host_write_word(p, 0x4000u);
    psx_host_write_word(p + 4, 0x100u);
    psx_host_write_word(p + 8, 0x2000u);
    psx_game_started_set(1);
    g_debug_last_store_pc = 0x00001CE4u;
    psx_write_word(0x80000000u | p, 0x2000u);
    exit(psx_read_word(p) == 0x4000u ? 10 : 20);  // 10: dropped, 20: written
}

TEST(MemoryHooksEnv, CardEventBlockProtectionFollowsTheSwitch) {
    // The threadsafe style runs the test binary anew for each death test. A plain fork would
    // inherit a setting that the parent had already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("PSX_VELM_CARD_EVCB_PROTECT");
    EXPECT_EXIT(evcb_scene_and_exit(), ::testing::ExitedWithCode(20), "");
    setenv("PSX_VELM_CARD_EVCB_PROTECT", "1", 1);
    EXPECT_EXIT(evcb_scene_and_exit(), ::testing::ExitedWithCode(10), "");
    // A value other than "1" may not switch the protection on; "yes" behaves like an unset
    // variable.
    setenv("PSX_VELM_CARD_EVCB_PROTECT", "yes", 1);
    EXPECT_EXIT(evcb_scene_and_exit(), ::testing::ExitedWithCode(20), "");
    unsetenv("PSX_VELM_CARD_EVCB_PROTECT");
}

// ---- GP0 source rule ----
TEST_F(MemoryHooks, Gp0SourceNamesTheShellPacketOnlyForTheRetailShellLoop) {
    CPUState cpu{};
    cpu.gpr[4] = 0x80012348u;
    // The source reported last is the one belonging to the store just made.
    auto last_source = []() { return fake::calls_of("gp0_source").back().addr; };

    psx_write_word(0x1F801810u, 0);
    // Without the shell loop the source is the port's own address.
    EXPECT_EQ(last_source(), 0x1F801810u);

    fake::set_bios_crc(0x37157331u);
    uint32_t rom_word = 0;
    memcpy(&rom_word, memory_get_bios_rom_ptr() + 0x38B1C, 4);
    // The packet address is reported when the checksum, the code word at the storing pc and a
    // registered CPU are all in place. The steps below add the CPU last and then break the code
    // word.
    psx_host_write_word(0x80050B1Cu, rom_word);
    g_debug_last_store_pc = 0x80050B1Cu;
    psx_write_word(0x1F801810u, 0);
    EXPECT_EQ(last_source(), 0x1F801810u) << "no CPU registered";

    debug_cpu_ptr = &cpu;
    psx_write_word(0x1F801810u, 0);
    // The source is register 4 less one word, as a RAM offset: 0x80012348 - 4 gives 0x00012344.
    EXPECT_EQ(last_source(), 0x00012344u);
    cpu.gpr[4] = 0x80612348u;  // a 2 MiB mirror reduces to the RAM offset
    psx_write_word(0x1F801810u, 0);
    EXPECT_EQ(last_source(), 0x00012344u);
    cpu.gpr[4] = 0x80000004u;  // the packet at RAM offset 0 is still a packet, not the port
    psx_write_word(0x1F801810u, 0);
    EXPECT_EQ(last_source(), 0x00000000u);

    psx_host_write_word(0x80050B1Cu, rom_word ^ 1);  // shell code changed
    psx_write_word(0x1F801810u, 0);
    EXPECT_EQ(last_source(), 0x1F801810u);
    // cpu is local to this test, so the global pointer must be cleared before it goes out of
    // scope.
    debug_cpu_ptr = nullptr;
    g_debug_last_store_pc = 0;
}

// ---- memory_init and geometry ----
uint32_t sum_fill(uint32_t off) { return off * 3u + 1u; }

TEST_F(MemoryHooks, MemoryInitResetsStateAndSumsTheRom) {
    // Dirties RAM, the scratchpad and a plain I/O register, so that the zeros read after
    // memory_init prove they were cleared.
    psx_write_word(0x80000100u, 5);
    psx_write_word(0x1F800100u, 5);
    psx_write_word(0x1F801008u, 5);
    psxtest::TempDir dir;
    const std::string path = fake_write_bios_file(dir, "bios_sum.bin", sum_fill);
    memory_init(path.c_str());
    EXPECT_EQ(psx_read_word(0x80000100u), 0u);
    EXPECT_EQ(psx_read_word(0x1F800100u), 0u);
    EXPECT_EQ(psx_read_word(0x1F801008u), 0u);
    uint32_t sum = 0;
    // The checksum is the sum of the words and wraps at 32 bits, in this loop as in memory_init.
    for (uint32_t off = 0; off < PSX_BIOS_ROM_BYTES; off += 4) sum += sum_fill(off);
    EXPECT_EQ(memory_get_bios_checksum(), sum);
    EXPECT_EQ(psx_read_word(0xBFC00010u), sum_fill(0x10));
}

TEST_F(MemoryHooks, MemoryInitAcceptsALongerImage) {
    psxtest::TempDir dir;
    const std::string path = dir.str("bios_long.bin");
    FILE* f = fopen(path.c_str(), "wb");
    // The 100 bytes beyond the ROM size must be ignored rather than refused; the last ROM word
    // still comes from the file.
    std::vector<uint8_t> bytes(PSX_BIOS_ROM_BYTES + 100, 0x5A);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    memory_init(path.c_str());
    EXPECT_EQ(psx_read_word(0xBFC7FFFCu), 0x5A5A5A5Au);
}

TEST(MemoryInitDeath, MissingOrShortBiosEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(memory_init("/nonexistent/dir/bios.bin"), ::testing::ExitedWithCode(1),
                "FATAL: cannot open BIOS file: /nonexistent/dir/bios.bin");
    // static: the child that dies in memory_init removes its copy at exit too
    static psxtest::TempDir dir;
    const std::string path = dir.str("bios_short.bin");
    FILE* f = fopen(path.c_str(), "wb");
    // One byte short is enough to be refused: 524288 - 1 = 524287, the size the message must name.
    std::vector<uint8_t> bytes(PSX_BIOS_ROM_BYTES - 1, 0);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    EXPECT_EXIT(memory_init(path.c_str()), ::testing::ExitedWithCode(1),
                "FATAL: BIOS file .*/bios_short.bin is 524287 bytes \\(expected 524288\\)");
}

TEST_F(MemoryHooks, RamSizeRequestAppliesAtBootOnly) {
    EXPECT_EQ(psx_mod_set_main_ram_8mb(1), 1);
    EXPECT_EQ(psx_ram_8mb_active(), 0) << "takes effect in memory_init";
    fake_boot(true);
    EXPECT_EQ(g_psx_ram_size, 0x800000u);
    EXPECT_EQ(g_psx_ram_mask, 0x7FFFFFu);
    EXPECT_EQ(memory_get_ram_bytes(), 0x800000u);
    EXPECT_EQ(psx_ram_8mb_active(), 1);
    // Withdrawing the request leaves the running geometry alone; the 2 MiB layout returns at the
    // next memory_init.
    psx_ram_reset_size_request();
    EXPECT_EQ(psx_ram_8mb_active(), 1);
    psxtest::TempDir dir;
    const std::string path = fake_write_bios_file(dir, "bios_geom.bin", sum_fill);
    memory_init(path.c_str());
    EXPECT_EQ(g_psx_ram_size, 0x200000u);
    EXPECT_EQ(psx_ram_8mb_active(), 0);
}

TEST_F(MemoryHooks, LowBootScratchIsCleared) {
    // Fills five words, of which the first four must be cleared. The fifth, at offset 16, shows
    // where the clearing stops.
    for (uint32_t a = 0; a < 20; a += 4) psx_write_word(0x80000000u + a, 0xFFFFFFFFu);
    memory_clear_low_boot_scratch();
    for (uint32_t a = 0; a < 16; a += 4) EXPECT_EQ(psx_read_word(a), 0u);
    EXPECT_EQ(psx_read_word(16), 0xFFFFFFFFu);
}

}  // namespace
