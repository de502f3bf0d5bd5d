// Boot from the reset vector through the translated stand-in BIOS (the
// compiled-in backend): kernel copy and blessing, kernel-call vectors, the
// shell running its embedded program (translated in the game form, or
// interpreted from RAM under PSX_FORCE_INTERP) or the same program from a
// disc through the CD-ROM drive, VBlank interrupts through the kernel's own
// handler, and a clean end of the run. The guest TTY is what the kernel's
// putchar writes to the debug TTY register.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bios_hle.h"
#include "core/crc32.h"
#include "core/dirty_ram.h"
#include "core/dma_debug.h"
#include "core/guest_tty.h"
#include "core/interrupts.h"
#include "core/psx_sha256.h"
#include "core/scheduler.h"
#include "devices/cdrom/cdrom.h"
#include "devices/disc/disc_test_images.h"
#include "host/startup/psx_runtime.h"
#include "interp/interp_exec.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "support/boot_reset.h"
#include "support/temp_dir.h"

#include "../../guest/bios/layout.h"

// The generated BIOS dispatch file's backend; this program registers it.
extern "C" const PsxBiosBackend OpenBIOS_psx_bios_backend;

namespace {

constexpr uint32_t kKernelLo = KV_KERNEL_RAM, kKernelHi = KV_KERNEL_RAM + KV_KERNEL_SIZE, kKernelRomOff = KV_KERNEL_ROM - KV_ROM_BASE;
constexpr uint32_t kKernelDataLo = KV_KERNEL_BSS, kKernelDataHi = KV_LIB_DATA;
constexpr uint32_t kResults = 0x1F0000;  // the boot program's results

std::vector<uint8_t> read_file(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct BootRun {
    CPUState ctx;
    std::string tty;
    std::string ram_sha;
    uint64_t kbless[8];
    uint64_t interpreted; // instructions the interpreter ran
    uint32_t sched_result;
};

std::vector<uint8_t> s_text_ref;

// disc: the image in the drive, or null for an empty drive; shortcuts:
// the machine's event-call tier and boot skip on, as start-up turns them on.
void boot(BootRun& run, const char* disc, bool shortcuts = false)
{
    CPUState& ctx = run.ctx;
    psx_runtime_install();
    psx_bios_register_builtin(&OpenBIOS_psx_bios_backend);
    // a disc path that cannot be opened: no disc
    psxtest::reset_for_boot(ctx, BIOS_ROM, disc ? disc : "");
    ASSERT_EQ(psx_bios_activate(psx_bios_bundled()), 1);
    if (shortcuts)
        psx_bios_hle_configure(1, 1);

    // the boot program's text is the game's registered executable image
    const std::vector<uint8_t> exe = read_file(BIOS_BOOT_EXE);
    ASSERT_GT(exe.size(), 2048u);
    const uint32_t taddr = le32(&exe[0x18]) & 0x1FFFFFFFu, tsize = le32(&exe[0x1C]);
    s_text_ref.assign(exe.begin() + 2048, exe.begin() + 2048 + tsize);
    dirty_ram_register_text_image(taddr, s_text_ref.data(), tsize);

    psx_guest_tty_reset();

    const uint64_t insns_before = g_interp_insns_run;
    ctx.pc = 0xBFC00000u;
    run.sched_result = psx_scheduler_run(&ctx);

    char buf[4096];
    const size_t n = psx_guest_tty_snapshot(buf, sizeof buf, nullptr);
    run.tty.assign(buf, n);
    // the kernel's data holds the context of the last interrupt, whose exact
    // instruction follows the devices' timing (a drive still settling after
    // a disc boot): the digest leaves it out
    std::vector<uint8_t> ram(memory_get_ram_ptr(), memory_get_ram_ptr() + 0x200000);
    std::fill(ram.begin() + kKernelDataLo, ram.begin() + kKernelDataHi, 0);
    uint8_t digest[32];
    psx_sha256_compute(ram.data(), ram.size(), digest);
    char hex[65];
    for (int i = 0; i < 32; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    run.ram_sha = hex;
    psx_kernel_bless_stats(run.kbless);
    run.interpreted = g_interp_insns_run - insns_before;
}

// what the shell prints before it looks for a program
const char* kShellHead = "kelvanite bios: kernel up\nkelvanite bios: intro\n";

const char* kExpectedProgramTty =
    "kelvanite bios: exec 80010000\n"
    "boot program: hello\n"
    "vblank waits: 3\n"
    "hash: ";

// What the program printed, from the shell's exec line on.
std::string program_tty(const std::string& tty)
{
    const size_t at = tty.find("kelvanite bios: exec ");
    return at == std::string::npos ? std::string() : tty.substr(at);
}

// The program ran to its end: its TTY, its exit code through the shell, its
// results, VBlank interrupts through the kernel, and where it ran.
void expect_program_ran(const BootRun& run)
{
    const CPUState& ctx = run.ctx;
    const std::string tty = program_tty(run.tty);
    ASSERT_EQ(tty.compare(0, std::strlen(kExpectedProgramTty), kExpectedProgramTty), 0) << run.tty;
    EXPECT_NE(tty.find("\nkelvanite bios: exit 00000007\n"), std::string::npos) << run.tty;
    EXPECT_EQ(ctx.gpr[2], 7u);
    // the exit call ended the top-level dispatch: a finished run, not an escape
    EXPECT_EQ(run.sched_result, 0u);
    EXPECT_EQ(g_sched_escape.kind, uint32_t(PSX_SCHED_ESC_FINISHED));
    EXPECT_EQ(g_psx_dispatch_depth, 0);
    EXPECT_EQ(psx_read_word(kResults + 0), 1u);             // IEc before the critical section
    EXPECT_EQ(psx_read_word(kResults + 4), 0xF1000000u);    // first event block
    EXPECT_EQ(psx_read_word(kResults + 8), 3u);             // three waits answered
    EXPECT_EQ(psx_read_word(kResults + 12), 0u);            // nothing left ready
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < 64; i++)
        h = (h ^ i) * 16777619u;
    EXPECT_EQ(psx_read_word(kResults + 16), h);

    // VBlank interrupts arrived through the kernel's handler
    EXPECT_GE(g_vblank_deliver_count, 3u);
    EXPECT_EQ(i_stat & i_mask & 1u, 0u); // the handler acknowledged them
    EXPECT_GT(g_dispatch_static_hits, 0u);

    if (std::getenv("PSX_FORCE_INTERP"))
        EXPECT_GT(run.interpreted, 1000u); // the program ran from RAM
    else
        EXPECT_EQ(run.interpreted, 0u); // nothing, not even the kernel, needed the interpreter
}

// With BIOS_BOOT_RESULT_CMP, the program's TTY and the final RAM equal the
// native run's written by the embedded boot.
void compare_with_native(const BootRun& run)
{
    const char* cmp = std::getenv("BIOS_BOOT_RESULT_CMP");
    if (!cmp)
        return;
    std::ifstream f(cmp, std::ios::binary);
    ASSERT_TRUE(f.good()) << "no native result at " << cmp;
    std::string sha, tty;
    std::getline(f, sha);
    tty.assign((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(program_tty(run.tty), program_tty(tty));
    EXPECT_EQ(run.ram_sha, sha) << "final RAM differs from the native run of the embedded program";
}

TEST(BiosBoot, BootsTheEmbeddedProgramThroughTheTranslatedBios)
{
    static BootRun run;
    boot(run, nullptr);
    if (HasFatalFailure())
        return;
    SCOPED_TRACE(std::getenv("PSX_FORCE_INTERP") ? "interpreted program" : "translated program");

    // the compiled-in backend is our BIOS, not an OpenBIOS or retail image
    ASSERT_NE(psx_bios_active, nullptr);
    EXPECT_STREQ(psx_bios_image.image_id, "KELVANITE-STANDIN");
    EXPECT_EQ(psx_bios_image.bundled, 1u);
    EXPECT_EQ(psx_bios_image.kbless_ram_lo, kKernelLo);
    EXPECT_EQ(psx_bios_image.kbless_ram_hi, kKernelHi);

    // kernel copy and its blessing: the kernel ran natively from RAM. The
    // copy equals the ROM's but for the call tables, whose entries the ROM
    // library fills at run time: each entry is the ROM copy's or a function
    // of the ROM code.
    const uint8_t* ram = memory_get_ram_ptr();
    const uint8_t* rom = memory_get_bios_rom_ptr();
    const uint32_t tables_lo = KV_A0_TABLE, tables_hi = KV_C0_TABLE + 4 * KV_C0_COUNT;
    EXPECT_EQ(std::memcmp(ram + kKernelLo, rom + kKernelRomOff, tables_lo - kKernelLo), 0);
    EXPECT_EQ(std::memcmp(ram + tables_hi, rom + kKernelRomOff + (tables_hi - kKernelLo), kKernelHi - tables_hi), 0);
    uint32_t filled = 0;
    for (uint32_t a = tables_lo; a < tables_hi; a += 4) {
        const uint32_t entry = le32(ram + a), copy = le32(rom + kKernelRomOff + (a - kKernelLo));
        if (entry == copy)
            continue;
        filled++;
        EXPECT_GE(entry, uint32_t(KV_ROM_BASE)) << std::hex << a;
        EXPECT_LT(entry, uint32_t(KV_ROM_BASE + KV_ROM_CODE_SIZE)) << std::hex << a;
    }
    EXPECT_GT(filled, 0u);
    EXPECT_GT(run.kbless[1], 0u); // bodies blessed
    EXPECT_EQ(run.kbless[2], 0u); // none rejected
    EXPECT_GT(run.kbless[3], 0u); // native hits

    // the vectors in the short stub form the dispatch loop emulates
    for (uint32_t v : {0xA0u, 0xB0u, 0xC0u}) {
        EXPECT_EQ(psx_read_word(v) >> 16, 0x2408u) << std::hex << v;
        EXPECT_EQ(psx_read_word(v + 4), 0x01000008u);
        EXPECT_EQ(psx_read_word(v + 8) | psx_read_word(v + 12), 0u);
    }

    // an empty drive: after its intro the shell went straight to the program in ROM
    EXPECT_EQ(run.tty.compare(0, std::strlen(kShellHead), kShellHead), 0) << run.tty;
    EXPECT_EQ(program_tty(run.tty), run.tty.substr(std::strlen(kShellHead)));
    expect_program_ran(run);

    if (const char* out = std::getenv("BIOS_BOOT_RESULT_OUT")) {
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f << run.ram_sha << "\n" << run.tty;
    }
    compare_with_native(run);
}

// Boots with `disc` in the drive: the shell's lines up to the program's,
// then the program's run.
void boot_disc(BootRun& run, const std::string& disc, const std::string& shell_lines)
{
    boot(run, disc.c_str());
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string head = kShellHead + shell_lines + "kelvanite bios: exec ";
    EXPECT_EQ(run.tty.compare(0, head.size(), head), 0) << run.tty;
    expect_program_ran(run);
}

// The disc holds the same program as BOOT.EXE in a folder, named by
// SYSTEM.CNF: the shell finds and loads it through the drive's registers.
TEST(BiosBoot, BootsTheSameProgramFromADisc)
{
    static BootRun run;
    boot_disc(run, BIOS_BOOT_DISC, "kelvanite bios: boot cdrom:\\TEST\\BOOT.EXE;1\n");
    if (HasFatalFailure())
        return;
    // the image came by DMA channel 3, one transfer per sector, the last
    // one ending at the image's end
    const std::vector<uint8_t> exe = read_file(BIOS_BOOT_EXE);
    const uint32_t taddr = le32(&exe[0x18]) & 0x1FFFFFu, tsize = le32(&exe[0x1C]);
    CdromDmaHistoryEntry last[1];
    ASSERT_EQ(dma_debug_get_cdrom_history(last, 1), 1u);
    EXPECT_EQ(last[0].completed, 1u);
    EXPECT_EQ(last[0].start_addr + 4 * last[0].words_moved, taddr + tsize);
    // the drive was left paused after the program's last sector
    EXPECT_EQ(cdrom_has_disc(), 1);
    EXPECT_EQ(cdrom_data_read_active(), 0);
    EXPECT_GT(cdrom_get_delivered_lba(), 16);
    compare_with_native(run);
}

// A hand-made volume: the root directory at sector 18 holding one file.
std::string one_file_disc(const psxtest::TempDir& dir, const std::string& id, const std::vector<uint8_t>& file)
{
    const uint32_t sectors = uint32_t((file.size() + 2047) / 2048);
    disctest::IsoImage img(20 + sectors);
    img.pvd("KELVANITE_BOOT", 18, 2048);
    size_t at = img.record(18u * 2048, 18, 2048, true, std::string(1, '\0'));
    at = img.record(at, 18, 2048, true, std::string(1, '\1'));
    img.record(at, 20, uint32_t(file.size()), false, id);
    std::copy(file.begin(), file.end(), img.sector(20));
    disctest::write_file(dir / "disc.iso", img.bytes);
    return dir.str("disc.iso");
}

// Without SYSTEM.CNF the shell boots PSX.EXE, as the console does.
TEST(BiosBoot, BootsPsxExeWithoutSystemCnf)
{
    psxtest::TempDir dir("biosboot");
    static BootRun run;
    boot_disc(run, one_file_disc(dir, "PSX.EXE;1", read_file(BIOS_BOOT_EXE)),
              "kelvanite bios: boot cdrom:\\PSX.EXE;1\n");
    compare_with_native(run);
}

// A disc with nothing to boot: the shell says so and runs the program in ROM.
TEST(BiosBoot, FallsBackToTheRomWhenTheDiscCannotBoot)
{
    psxtest::TempDir dir("biosboot");
    static BootRun run;
    boot_disc(run, one_file_disc(dir, "README.TXT;1", std::vector<uint8_t>(100, 'x')),
              "kelvanite bios: boot cdrom:\\PSX.EXE;1\n"
              "kelvanite bios: the disc cannot be booted\n");
    compare_with_native(run);
}

// Both BIOS shortcuts on our BIOS: the boot skip answers the shell's intro
// at once, and the event calls the program makes are emulated on the
// kernel's own event blocks (the kernel still waits), with the same result.
TEST(BiosBoot, BootSkipAndEventCallTierWorkOnOurBios)
{
    static BootRun run;
    const uint64_t seq0 = psx_hle_ring_seq();
    boot(run, nullptr, true);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(psx_bios_hle_enabled(), 1);
    ASSERT_EQ(psx_bios_hle_boot_skip_enabled(), 1);
    EXPECT_EQ(run.tty.compare(0, 26, "kelvanite bios: kernel up\n"), 0) << run.tty;
    EXPECT_EQ(program_tty(run.tty), run.tty.substr(26)) << "the intro ran";
    expect_program_ran(run);

    bool skipped = false;
    uint32_t opened = 0, enabled = 0, tested = 0, closed = 0;
    for (uint64_t q = seq0; q < psx_hle_ring_seq(); q++) {
        const PsxHleRingEntry* e = psx_hle_ring_entry(q);
        ASSERT_NE(e, nullptr);
        if (e->kind == PSX_HLE_KIND_SHELL_SKIPPED)
            skipped = e->table == psx_bios_image.shell_entry_phys;
        if (e->kind != PSX_HLE_KIND_EMULATED || e->table != 0xB0u)
            continue;
        opened += e->function == 0x08 && e->result == 0xF1000000u;
        enabled += e->function == 0x0C;
        tested += e->function == 0x0B && e->result == 0;
        closed += e->function == 0x09;
    }
    EXPECT_TRUE(skipped);
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(tested, 1u); // the last wait had taken the event
    EXPECT_EQ(closed, 1u);
    compare_with_native(run);
}

// The generated tables themselves: one sorted row per key, and the kernel
// body rows are exactly the kernel keys, each inside its function's body,
// which lies inside the kernel window.
extern "C" const psx_bios_dispatch_row dispatch_table[];

TEST(BiosBoot, GeneratedTablesAgree)
{
    const PsxBiosBackend& b = OpenBIOS_psx_bios_backend;
    ASSERT_EQ(psx_bios_register_builtin(&b), 1);
    ASSERT_EQ(psx_bios_bundled(), &b) << "the generated image is marked bundled";
    std::vector<uint32_t> kernel_keys;
    uint32_t n = 0;
    for (; dispatch_table[n].key < 0x1FC80000u && n < 100000; n++) {
        if (n > 0) {
            ASSERT_LT(dispatch_table[n - 1].key, dispatch_table[n].key);
        }
        ASSERT_NE(dispatch_table[n].fn, nullptr);
        if (dispatch_table[n].key >= kKernelLo && dispatch_table[n].key < kKernelHi)
            kernel_keys.push_back(dispatch_table[n].key);
        if (dispatch_table[n].key == 0x1FC00000u)
            break; // the reset row; ROM rows follow up to the end of the code
    }
    ASSERT_EQ(kernel_keys.size(), b.kernel_body_count);
    for (uint32_t i = 0; i < b.kernel_body_count; i++) {
        const psx_bios_kernel_body& k = b.kernel_bodies[i];
        EXPECT_EQ(k.pc, kernel_keys[i]);
        EXPECT_LE(k.body_lo, k.pc);
        EXPECT_LT(k.pc, k.body_hi);
        EXPECT_GE(k.body_lo, kKernelLo);
        EXPECT_LE(k.body_hi, kKernelHi);
    }
    EXPECT_GT(b.kernel_body_count, 10u);

    // the image record describes the ROM file the build made
    const std::vector<uint8_t> rom = read_file(BIOS_ROM);
    ASSERT_EQ(rom.size(), 524288u);
    EXPECT_EQ(b.image->size, 524288u);
    EXPECT_EQ(b.image->crc32, crc32_compute(rom.data(), rom.size()));
    uint32_t sum = 0;
    for (size_t i = 0; i < rom.size(); i += 4)
        sum += le32(&rom[i]);
    EXPECT_EQ(b.image->image_wordsum, sum);
    uint8_t digest[32];
    psx_sha256_compute(rom.data(), rom.size(), digest);
    char hex[65];
    for (int i = 0; i < 32; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(b.image->sha256, hex);
    EXPECT_EQ(b.kernel_patch_range_count, 0u); // our BIOS patches nothing after its copy
    // the anchors of the machine's BIOS shortcuts (layout.h)
    EXPECT_EQ(b.image->deliver_event_ret, 0x510u);
    EXPECT_EQ(b.image->shell_entry_phys, 0x1FC00100u);
}

} // namespace
