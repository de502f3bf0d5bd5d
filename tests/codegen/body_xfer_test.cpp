// The transfer's full path to a block that fetches nothing of its own: it
// takes that block's fetch itself, a miss refilling the line from the
// target's word and charging the refill, a hit changing nothing; without
// the fetch bit the cache and the clock are left alone. And its count of
// the check: the inline test counted it down only where it failed on the
// poll alone (dl not 0, the batch short of it), which the path gives back;
// a quiet check is counted here, the host poll's by the interrupt code.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/interrupts.h"
#include "psx_body.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

TEST(BodyXfer, TheFullPathFetchesTheTargetOfABlockWithoutAFetchOfItsOwn)
{
    struct Case {
        const char* name;
        uint32_t target;
        bool fetch_bit, held;
    };
    const Case cases[] = {
        {"missing, fetched", 0x0001000Cu, true, false},
        {"missing, fetched (KSEG0)", 0x80010008u, true, false},
        {"held, a hit", 0x00010004u, true, true},
        {"missing, no fetch bit", 0x0001000Cu, false, false},
    };
    const int32_t active = g_psx_icache_active;
    const uint64_t clock = psx_cycle_count, next = psx_next_service_cycle;
    const uint32_t batch = g_psx_cyc_batch;
    uint32_t tags[1024];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    auto ctx = std::make_unique<CPUState>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(ctx.get(), 0, sizeof *ctx);
        ctx->last_load_reg = PSX_CPU_NO_LOAD_REG;
        ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
        ctx->pending_load_delay = 5;
        ctx->load_stall[32] = 5;
        const uint32_t line = c.target & ~0xFu, at = (c.target >> 2) & 0x3FCu, w = (c.target >> 2) & 3u;
        for (uint32_t& t : g_psx_icache_tv)
            t = 1u;
        if (c.held)
            for (uint32_t k = 0; k < 4; k++)
                g_psx_icache_tv[at + k] = line + 4u * k;
        uint32_t before[1024];
        std::memcpy(before, g_psx_icache_tv, sizeof before);
        g_psx_icache_active = 1;
        const uint64_t c0 = 1000000u;
        psx_cycle_count = c0;
        psx_next_service_cycle = c0 + 100000u; // the devices far off
        g_psx_cyc_batch = 0;
        // a quiet check counted inline: the path takes no interrupt
        PsxBody b = {0, 10, 10, 0, ctx.get(), nullptr};
        psx_body_xfer(ctx.get(), &b, PSX_BODY_EXPECT(PSX_LD_CLEAN), c.target, c.fetch_bit ? PSX_BODY_XFER_FETCH : 0u);
        const bool taken = c.fetch_bit && !c.held;
        EXPECT_EQ(psx_cycle_count + g_psx_cyc_batch, c0 + (taken ? 7u - w : 0u));
        for (uint32_t j = 0; j < 1024; j++) {
            const uint32_t want =
                taken && j >= at && j < at + 4 ? line + 4u * (j - at) + (j - at < w ? 2u : 0u) : before[j];
            if (g_psx_icache_tv[j] != want) {
                ADD_FAILURE() << "tag " << j << ": " << std::hex << g_psx_icache_tv[j] << " for " << want;
                break;
            }
        }
    }
    g_psx_icache_active = active;
    psx_cycle_count = clock;
    psx_next_service_cycle = next;
    g_psx_cyc_batch = batch;
    std::memcpy(g_psx_icache_tv, tags, sizeof tags);
}

TEST(BodyXfer, TheFullPathCountsTheCheckItsInlineTestCounted)
{
    struct Case {
        const char* name;
        uint64_t dl;
        uint32_t batch, tk; // tk as the inline test left it
        uint32_t tk_after;
        uint64_t fmr_after;
    };
    // fmr 0x4000: the check that brings the interrupt code's counter there polls the host
    const Case cases[] = {
        {"failed on the poll alone: the host poll's check", 100, 0, 0, 0x4000, 0x8000},
        {"dl 0: a quiet check, counted here", 0, 0, 5, 4, 0x4000},
        {"the batch at dl: a quiet check, counted here", 10, 10, 5, 4, 0x4000},
    };
    const PsxIrqHot hot = g_psx_irq_hot;
    const uint64_t clock = psx_cycle_count, next = psx_next_service_cycle;
    const uint32_t batch = g_psx_cyc_batch;
    auto ctx = std::make_unique<CPUState>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(ctx.get(), 0, sizeof *ctx);
        g_psx_irq_hot.fast_maintenance = 0; // stale: the body holds the counter
        psx_cycle_count = 1000000u;
        psx_next_service_cycle = psx_cycle_count + 100000u; // the devices far off
        g_psx_cyc_batch = c.batch;
        PsxBody b = {c.dl, 0x4000u, c.tk, 0, ctx.get(), nullptr};
        psx_body_xfer(ctx.get(), &b, PSX_BODY_EXPECT(PSX_LD_CLEAN), 0x00010000u, 0u);
        EXPECT_EQ(b.tk, c.tk_after);
        EXPECT_EQ(b.fmr, c.fmr_after);
        if (c.fmr_after != 0x4000u)
            EXPECT_EQ(g_psx_irq_hot.fast_maintenance, 0x4000u) << "the poll's check counted once";
    }
    g_psx_irq_hot = hot;
    psx_cycle_count = clock;
    psx_next_service_cycle = next;
    g_psx_cyc_batch = batch;
}
