// Machine digests: each follows its own part of the machine and no other,
// the core value's fixed form, the SPU RAM switch, and the controller-port
// parts.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/crc32.h"
#include "devices/sio/sio_snapshot.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "psx_memory.h"
#include "state/netplay_state_digest.h"
#include "state_test_util.h"
#include "support/fresh_process.h"

using namespace statetest;

namespace {

// Takes a set of digests of one machine into an All value, changes a single byte or register, and
// takes them again to see which values moved and which stayed. Most changes are undone afterwards,
// so the first set remains the reference. The later tests cover the SPU RAM switch, which needs a
// new process for each value, and the controller-port digest, checked against CRCs of the snapshot
// record.
struct All {
    NetplayCoreParts core;
    uint32_t av, spu, mdec, cd, dma, sio, spad, master, baseline;
};

All digests(const CPUState& ctx)
{
    All a{};
    netplay_core_digest_parts(&ctx, &a.core);
    a.av = netplay_av_digest();
    a.spu = netplay_spu_digest();
    a.mdec = netplay_mdec_digest();
    a.cd = netplay_cdrom_digest();
    a.dma = netplay_dma_digest();
    a.sio = netplay_sio_digest();
    a.spad = netplay_spad_digest();
    a.master = netplay_master_digest(&ctx);
    a.baseline = netplay_baseline_ext_digest();
    return a;
}

TEST(StateDigest, EachDigestFollowsItsOwnPart)
{
    CPUState ctx;
    fresh_machine(ctx);
    const All before = digests(ctx);
    const All again = digests(ctx);
    EXPECT_EQ(memcmp(&before, &again, sizeof before), 0) << "digests change nothing";

    memory_get_ram_ptr()[0x4000] ^= 1;
    All a = digests(ctx);
    EXPECT_NE(a.core.ram, before.core.ram);
    EXPECT_NE(a.core.core, before.core.core);
    EXPECT_NE(a.master, before.master);
    EXPECT_EQ(a.core.cpu, before.core.cpu);
    EXPECT_EQ(a.av, before.av);
    EXPECT_EQ(a.baseline, before.baseline);
    // Flipping the same bit again restores RAM, so the following comparisons against the first set
    // see only their own change.
    memory_get_ram_ptr()[0x4000] ^= 1;

    ctx.cop0[13] = 0x400; // Cause is covered, a COP0 register outside SR/Cause/EPC is not
    EXPECT_NE(digests(ctx).core.cpu, before.core.cpu);
    ctx.cop0[13] = 0;
    ctx.cop0[8] = 0x1234;
    EXPECT_EQ(digests(ctx).core.cpu, before.core.cpu);

    gpu_get_vram()[77] = 0x1111;
    a = digests(ctx);
    EXPECT_NE(a.av, before.av);
    EXPECT_EQ(a.core.core, before.core.core);
    gpu_get_vram()[77] = 0;

    memory_get_scratchpad_ptr()[3] = 9;
    a = digests(ctx);
    EXPECT_NE(a.spad, before.spad);
    // The scratchpad enters the baseline digest but not the master digest, the reverse of what
    // main RAM did above.
    EXPECT_NE(a.baseline, before.baseline);
    EXPECT_EQ(a.master, before.master);

    // Without a mod digest the core value is the CRC of the five parts.
    const uint32_t five[5] = {a.core.cpu, a.core.clk, a.core.tim, a.core.ram, a.core.dirty};
    // The CRC runs over the five words as they lie in memory, so their order is part of the value:
    // cpu, clk, tim, ram, dirty.
    EXPECT_EQ(a.core.core, crc32_compute(five, sizeof five));
    EXPECT_EQ(a.core.mod, 0u);
    // The master value covers only the core and CD digests, which is why the scratchpad change
    // left it alone.
    const uint32_t two[2] = {a.core.core, a.cd};
    EXPECT_EQ(a.master, crc32_compute(two, sizeof two));

    NetplayCoreParts none;
    // The structure is not initialised, so the call itself has to write the 0 for a null state.
    netplay_core_digest_parts(nullptr, &none);
    EXPECT_EQ(none.core, 0u);
    EXPECT_EQ(netplay_core_digest(nullptr), 0u);
    EXPECT_EQ(netplay_master_digest(nullptr), 0u);
}

// Switched by PSX_RB_SPU_DIG_REGS_ONLY, read once: exactly "1" leaves SPU RAM
// out of the spu, aux and baseline digests.
void spu_ram_counts(const char* value, bool counted)
{
    // The variable must be set before the first digest of the process, because its value is kept
    // from then on.
    setenv("PSX_RB_SPU_DIG_REGS_ONLY", value, 1);
    CPUState ctx;
    fresh_machine(ctx);
    const uint32_t spu = netplay_spu_digest(), aux = netplay_aux_digest(), base = netplay_baseline_ext_digest();
    const uint32_t regs = netplay_spu_regs_digest();
    spu_get_ram_ptr()[0x5000] ^= 0x40;
    EXPECT_EQ(netplay_spu_digest() != spu, counted);
    EXPECT_EQ(netplay_aux_digest() != aux, counted);
    EXPECT_EQ(netplay_baseline_ext_digest() != base, counted);
    EXPECT_EQ(netplay_spu_regs_digest(), regs);
}

TEST(StateDigest, SpuRamSwitch)
{
    // A new process per value is needed as the switch is read once. The value 10 shows that the
    // whole string is compared and not just its first character.
    EXPECT_IN_FRESH_PROCESS(spu_ram_counts("1", false));
    EXPECT_IN_FRESH_PROCESS(spu_ram_counts("10", true));
}

TEST(StateDigest, ControllerPortPartsFollowTheRecordsEnds)
{
    CPUState ctx;
    fresh_machine(ctx);
    const uint32_t n = sio_snapshot_bytes();
    // A null pointer is allowed and simply gives the record's length.
    EXPECT_EQ(netplay_sio_digest_parts(nullptr), n);
    NetplaySioParts parts;
    ASSERT_EQ(netplay_sio_digest_parts(&parts), n);
    uint32_t ends[5];
    // The ends are running offsets, so part k covers the bytes from the previous end, or from 0,
    // up to its own; the last end equals the record's length.
    sio_snapshot_section_ends(ends);
    ASSERT_EQ(ends[4], n);
    std::vector<uint8_t> rec(n);
    sio_snapshot_write(rec.data());
    uint32_t from = 0;
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(parts.part[k], crc32_compute(rec.data() + from, ends[k] - from)) << "part " << k;
        from = ends[k];
    }
    // The combined digest stops at the fourth end. The fifth part is thus visible only through its
    // own value.
    EXPECT_EQ(netplay_sio_digest(), crc32_compute(rec.data(), ends[3])) << "the rest is left out";
}

} // namespace
