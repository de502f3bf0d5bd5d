// Traps and their "psx_crash.txt" lines, the unknown-dispatch stub decoder,
// the bail ledger, and the BIOS backend registry.
#include <gtest/gtest.h>

#include "machine_test_util.h"
#include "core/traps.h"

namespace {

// Drives the trap, dispatch and BIOS registry code on a fake machine. Trap text is caught as a
// fatal message or read back from the crash file, while a dispatch that succeeds shows up as a new
// ctx.pc with no unknown-dispatch record. The registry tests add backends, activate one and then
// call the public forwarders, whose calls land in the fake call list. The ledger and the registry
// are process-wide state, so their tests run in fresh processes and start from empty tables.
class TrapsTest : public MachineTest {};

TEST_F(TrapsTest, TrapsWriteTheirLine)
{
    // The code is cut to its low 20 bits, so 0xFFABCDE prints as ABCDE. The PC comes from the
    // argument here, while the overflow trap takes it from ctx.pc.
    EXPECT_TRAP(psx_break(&ctx, 0xFFABCDEu, 0x80012345u), "BREAK @ PC=0x80012345, code=0xABCDE");
    ctx.pc = 0xBFC00404u;
    EXPECT_TRAP(psx_arith_overflow(&ctx), "OVERFLOW @ PC=0xBFC00404");
}

TEST_F(TrapsTest, BreakCodeIsFiveDigits)
{
    // A code shorter than five digits is padded with zeros.
    EXPECT_TRAP(psx_break(&ctx, 0xBCDu, 0x00012000u), "BREAK @ PC=0x00012000, code=0x00BCD");
}

TEST_F(TrapsTest, UnalignedAccessReportsTheCallbackTable)
{
    // Eleven consecutive words fill 0x800DFEE0 to 0x800DFF08, and the mask is the word right after
    // them at 0x800DFF0C. Each word gets its own value, so a wrong index or stride shows in the
    // text.
    for (uint32_t i = 0; i <= 10; i++)
        fake::ram_w32(0x800DFEE0u + 4 * i, 0x100 + i);
    fake::ram_w32(0x800DFF0Cu, 0xCAFE);
    // The registers hold their own number as a hex-looking value, so two swapped columns in the
    // report would be noticed.
    ctx.gpr[31] = 0x31;
    ctx.gpr[2] = 0x2;
    ctx.gpr[4] = 0x4;
    ctx.gpr[25] = 0x25;
    ctx.gpr[16] = 0x16;
    ctx.gpr[17] = 0x17;
    ctx.gpr[18] = 0x18;
    std::string want =
        "ADEL: addr=0x80001003 PC=0xBFC01234 ra=0x00000031 v0=0x00000002 a0=0x00000004 t9=0x00000025 (hit #1)\n"
        "  Callback table at 0x800DFEE0:";
    for (int i = 0; i <= 10; i++) {
        char b[32];
        snprintf(b, sizeof b, " [%d]=0x%08X", i, 0x100 + i);
        want += b;
    }
    want += "\n  Mask=0x0000CAFE s0=0x00000016 s1=0x00000017 s2=0x00000018";
    EXPECT_TRAP(psx_unaligned_access(&ctx, 0x80001003u, 0xBFC01234u), want);
}

TEST_F(TrapsTest, MisalignedTargetIsReportedWithoutStubDecoding)
{
    // Only the raw target is planted, at 0x40. The report scans for both forms, so one scan has a
    // hit and the scan for the aligned form must say that it found nothing.
    fake::ram_w32(0x40, 0xBFC00002u); // found by the RAM scan
    const uint64_t reads = fake::bus_reads;
    std::string got;
    // The message is caught by hand because it is matched in pieces, not as one full string. If
    // nothing is thrown, got stays empty and the checks below fail.
    try {
        psx_unknown_dispatch(&ctx, 0xBFC00002u, 0x1FC00002u);
    } catch (const fake::Fatal& f) {
        got = f.message;
    }
    EXPECT_EQ(fake::bus_reads, reads) << "no word was read at the target";
    // rfind with position 0 can match just at the start, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(got.rfind("DISPATCH FATAL: misaligned target 0xBFC00002\n  aligned form: 0xBFC00000\n"
                        "  physical:     0x1FC00002\n",
                        0),
              0u)
        << got;
    EXPECT_NE(got.find("\n  RAM scan for 0xBFC00002:\n    RAM[0x80000040] = 0xBFC00002\n"), std::string::npos);
    EXPECT_NE(got.find("\n  RAM scan for 0xBFC00000:\n    (not found in live PSX RAM)\n"), std::string::npos);
    EXPECT_EQ(fake::read_crash_file(), got + "\n");
}

TEST_F(TrapsTest, WellKnownStubsAreFollowed)
{
    using namespace mips;
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        uint32_t pc, want_pc;
        uint32_t reg = 0, reg_value = 0; // a register the stub sets, 0 = none
    };
    // The first two rows load the same low half but differ in sign extension: addiu gives
    // 0x80010000 - 0x8000 = 0x80008000, ori gives 0x80018000. The j row takes its top four address
    // bits from the PC. The delay-slot row checks that the instruction after jr is executed before
    // control leaves.
    const Case cases[] = {
        {"lui/addiu/jr", {lui(8, 0x8001), addiu(8, 8, -0x8000), jr(8), 0}, 0x1000, 0x80008000u},
        {"lui/ori/jr", {lui(9, 0x8001), ori(9, 9, 0x8000), jr(9), 0}, 0x1000, 0x80018000u},
        {"j", {j(0x00123450u), 0}, 0x80001000u, 0x80123450u},
        {"addiu/jr with a value in the delay slot", {addiu(9, 0, 0x40), jr(9), addiu(10, 0, -1)}, 0x1000, 0x40, 10,
         0xFFFFFFFFu},
        {"jr", {jr(31), 0}, 0x1000, 0x00055550u},
        {"jump table",
         {lui(8, 0), addiu(8, 8, 0x2000), sll(9, 4, 2), addu(8, 8, 9), lw(8, 0x10, 8), 0, jr(8)},
         0x1000, 0x80077770u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeats the fixture setup for each stub, so that a case does not build on the registers
        // and recorded calls of the one before.
        SetUp();
        for (size_t i = 0; i < c.words.size(); i++)
            fake::ram_w32(c.pc + 4 * (uint32_t)i, c.words[i]);
        ctx.gpr[31] = 0x00055550u;
        ctx.gpr[4] = 2; // jump table index
        // Index 2 scaled by 4 is 8, so the table stub loads from 0x2000 + 8 + 0x10 = 0x2018. The
        // other stubs do not read this word.
        fake::ram_w32(0x2000 + 0x10 + 8, 0x80077770u);
        psx_unknown_dispatch(&ctx, c.pc, c.pc & 0x1FFFFFFFu);
        EXPECT_EQ(ctx.pc, c.want_pc);
        if (c.reg) {
            EXPECT_EQ(ctx.gpr[c.reg], c.reg_value);
        }
        EXPECT_EQ(fake::count("unknown_record"), 0u);
    }
}

TEST_F(TrapsTest, SpecialTargets)
{
    // The nonzero start value proves that the dispatcher itself writes 0 to the PC. Target 0 also
    // stores reason 4.
    ctx.pc = 0x1234;
    psx_unknown_dispatch(&ctx, 0, 0);
    EXPECT_EQ(ctx.pc, 0u);
    EXPECT_EQ(g_pc0_reason, 4u);

    ctx.pc = 0x1234;
    // This target ends with PC 0 as well, but it counts as known: no record and no crash line may
    // appear.
    psx_unknown_dispatch(&ctx, 0xE10, 0xE10); // an empty routine of this BIOS
    EXPECT_EQ(ctx.pc, 0u);
    EXPECT_EQ(fake::count("unknown_record"), 0u);
    EXPECT_EQ(fake::read_crash_file(), "");

    // the synthetic exception return outside an exception: the interpreter's
    // pending asynchronous return address, when it has one
    g_async_rfe_resume_pc = 0x80012340u;
    // Both counters are globals that may already have moved, so the test compares differences.
    const uint64_t fires = g_async_rfe_fire_count, reach = g_sentinel_reach_traps;
    psx_unknown_dispatch(&ctx, 0x80000048u, 0x48);
    EXPECT_EQ(ctx.pc, 0x80012340u);
    EXPECT_EQ(g_async_rfe_fire_count, fires + 1);
    EXPECT_EQ(g_sentinel_reach_traps, reach + 1);
    // Clears the global so that a later dispatch to this target does not resume at the old
    // address.
    g_async_rfe_resume_pc = 0;
}

TEST_F(TrapsTest, BailLedgerCountsBySiteAndPc)
{
    // psx_bail_record takes sp before pc, while psx_bail_ledger_top returns pc before sp. The pair
    // recorded twice wins with count 2, and its sp and ra come along; null outputs are skipped.
    // The loop adds 1100 new pairs to the 2 present, 1102 in total, but unique stops at 1024, so
    // 78 of them are counted on entries of other pairs.
    EXPECT_IN_FRESH_PROCESS({
        uint32_t site, pc, sp, ra, unique;
        uint64_t count;
        psx_bail_ledger_top(&site, &pc, &sp, &ra, &count, &unique);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(unique, 0u);
        psx_bail_record(0x1FC01000u, 0x801FFF00u, 0x80012345u, 0x80011110u);
        psx_bail_record(0x1FC02000u, 0x801FFE00u, 0x80054321u, 0x80022220u);
        psx_bail_record(0x1FC02000u, 0x801FFE00u, 0x80054321u, 0x80022220u);
        psx_bail_ledger_top(&site, &pc, &sp, &ra, &count, &unique);
        EXPECT_EQ(site, 0x1FC02000u);
        EXPECT_EQ(pc, 0x80054321u);
        EXPECT_EQ(sp, 0x801FFE00u);
        EXPECT_EQ(ra, 0x80022220u);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(unique, 2u);
        EXPECT_EQ(g_bail_first_wild_pc, 0x80012345u) << "the first bail is latched";
        EXPECT_EQ(g_bail_first_site_ra, 0x1FC01000u);
        psx_bail_ledger_top(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

        // more pairs than probes at one home: the home entry counts them
        for (uint32_t i = 0; i < 1100; i++)
            psx_bail_record(i, 0, 0x1000 + i * 4, 0);
        psx_bail_ledger_top(nullptr, nullptr, nullptr, nullptr, &count, &unique);
        EXPECT_EQ(unique, 1024u);
        EXPECT_GE(count, 2u);
    });
}

// ---- registry ----

void fake_dispatch(CPUState*, uint32_t pc) { fake::record("dispatch", pc); }
// Both fakes just log their arguments, so the test can tell which of the two backend entry points
// a forwarder reached and with which addresses.
void fake_dispatch_call(CPUState*, uint32_t pc, uint32_t stop) { fake::record("dispatch_call", pc, stop); }

TEST(BiosRegistry, SeedsBundledFirstAndRefusesTheNinth)
{
    // The registry keeps pointers, so backends, images and id buffers are static and outlive the
    // calls. Registering a known backend again succeeds without a new entry. With the compiled-in
    // one first, seven more make 8 entries, and the next is refused. Lookup by id is
    // case-sensitive and accepts null. Before an activation the forwarders do nothing.
    EXPECT_IN_FRESH_PROCESS({
        fake::reset();
        EXPECT_EQ(psx_bios_registry_seeded_count(), 0u) << "nothing compiled in is registered yet";
        EXPECT_EQ(psx_bios_bundled(), nullptr);
        EXPECT_EQ(psx_bios_register_builtin(&OpenBIOS_psx_bios_backend), 1);
        EXPECT_EQ(psx_bios_registry_seeded_count(), 1u) << "only the compiled-in backend";
        EXPECT_EQ(psx_bios_registry[0], &OpenBIOS_psx_bios_backend);
        EXPECT_EQ(psx_bios_bundled(), &OpenBIOS_psx_bios_backend);
        EXPECT_EQ(psx_bios_has_selectable(), 0);
        EXPECT_EQ(psx_bios_register(&OpenBIOS_psx_bios_backend), 1);
        EXPECT_EQ(psx_bios_registry_count, 1u) << "no second entry";

        static const psx_bios_kernel_body bodies[] = {{0x540, 0x540, 0x6F8}};
        static const psx_bios_patch_range patches[] = {{0x27B4, 0x27E4}, {0x281C, 0x282C}};
        static PsxBiosImage images[9];
        static PsxBiosBackend backends[9];
        static char ids[9][8];
        for (int i = 0; i < 9; i++) {
            snprintf(ids[i], sizeof ids[i], "RET%d", i);
            // The running value 0x1000 + i tells the images apart: after activating backend 2, the
            // published image must show 0x1002.
            images[i] = PsxBiosImage{0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0x1000u + i, 0, "", ids[i], 0};
            // The 1 and 2 are the lengths of the two arrays and must follow them if rows are
            // added.
            backends[i] = PsxBiosBackend{&images[i], fake_dispatch, fake_dispatch_call, bodies, 1, patches, 2};
        }
        static const PsxBiosBackend no_image = {nullptr, fake_dispatch, fake_dispatch_call, nullptr, 0, nullptr, 0};
        EXPECT_EQ(psx_bios_register(nullptr), 0);
        EXPECT_EQ(psx_bios_register(&no_image), 0);
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(psx_bios_register(&backends[i]), 1) << i;
        EXPECT_EQ(psx_bios_register(&backends[7]), 0) << "a ninth backend";
        EXPECT_EQ(psx_bios_registry_count, 8u);
        EXPECT_EQ(psx_bios_has_selectable(), 1);
        EXPECT_EQ(psx_bios_find("RET3"), &backends[3]);
        EXPECT_EQ(psx_bios_find("ret3"), nullptr);
        EXPECT_EQ(psx_bios_find(nullptr), nullptr);
        EXPECT_EQ(psx_bios_bundled(), &OpenBIOS_psx_bios_backend);

        // nothing active: the forwarders run nothing
        CPUState ctx;
        fake::install(ctx);
        psx_dispatch(&ctx, 0x1234);
        psx_dispatch_call(&ctx, 0x1234, 0x5678);
        EXPECT_EQ(fake::calls.size(), 0u);

        EXPECT_EQ(psx_bios_activate(&backends[2]), 1);
        EXPECT_EQ(psx_bios_active, &backends[2]);
        ASSERT_EQ(fake::count("hle_configure"), 1u) << "high-level emulation reset for the new backend";
        EXPECT_EQ(fake::calls.back().a, 0u);
        EXPECT_EQ(fake::calls.back().b, 0u);
        fake::calls.clear();
        EXPECT_EQ(psx_bios_image.crc32, 0x1002u);
        EXPECT_EQ(psx_bios_kernel_bodies, bodies);
        EXPECT_EQ(psx_bios_kernel_body_count, 1u);
        EXPECT_EQ(psx_bios_kernel_patch_ranges, patches);
        EXPECT_EQ(psx_bios_kernel_patch_range_count, 2u);
        psx_dispatch(&ctx, 0xBFC00000u);
        psx_dispatch_call(&ctx, 0x80010000u, 0x80020000u);
        ASSERT_EQ(fake::calls.size(), 2u);
        EXPECT_EQ(fake::calls[0].what, "dispatch");
        EXPECT_EQ(fake::calls[0].a, 0xBFC00000u);
        EXPECT_EQ(fake::calls[1].what, "dispatch_call");
        EXPECT_EQ(fake::calls[1].b, 0x80020000u);

        // a failed activation changes nothing
        images[2].crc32 = 0xDEAD; // the published copy is by value
        EXPECT_EQ(psx_bios_activate(&no_image), 0);
        EXPECT_EQ(psx_bios_activate(nullptr), 0);
        EXPECT_EQ(psx_bios_active, &backends[2]);
        EXPECT_EQ(psx_bios_image.crc32, 0x1002u);
    });
}

TEST(BiosRegistry, CompiledInBackendGoesFirstWhenRegisteredLate)
{
    // The retail backend takes index 0 at first and moves to index 1 when the compiled-in one
    // arrives. Both refused registrations come in between, so the count of 2 also shows that they
    // left no entry behind. Repeating the compiled-in registration returns 1 and changes neither
    // order nor count.
    EXPECT_IN_FRESH_PROCESS({
        fake::reset();
        static PsxBiosImage image = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0x2000u, 0, "", "RETAIL", 0};
        static const PsxBiosBackend retail = {&image, fake_dispatch, fake_dispatch_call, nullptr, 0, nullptr, 0};
        static const PsxBiosBackend no_image = {nullptr, fake_dispatch, fake_dispatch_call, nullptr, 0, nullptr, 0};
        ASSERT_EQ(psx_bios_register(&retail), 1);
        EXPECT_EQ(psx_bios_register_builtin(nullptr), 0);
        EXPECT_EQ(psx_bios_register_builtin(&no_image), 0);
        ASSERT_EQ(psx_bios_register_builtin(&OpenBIOS_psx_bios_backend), 1);
        ASSERT_EQ(psx_bios_registry_count, 2u);
        EXPECT_EQ(psx_bios_registry[0], &OpenBIOS_psx_bios_backend);
        EXPECT_EQ(psx_bios_registry[1], &retail);
        EXPECT_EQ(psx_bios_builtin_registry[0], &OpenBIOS_psx_bios_backend);
        EXPECT_EQ(psx_bios_register_builtin(&OpenBIOS_psx_bios_backend), 1) << "again: stays first, once";
        EXPECT_EQ(psx_bios_registry_count, 2u);
        EXPECT_EQ(psx_bios_bundled(), &OpenBIOS_psx_bios_backend);
    });
}

} // namespace
