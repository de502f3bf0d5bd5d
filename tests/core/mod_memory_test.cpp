// Mod arenas: allocation, the bus windows onto the allocated bytes, GPU/DMA
// address mapping, the save-state record, and the render-pass store routing
// with its page journal and exact rollback.
#include <gtest/gtest.h>

#include <vector>

#include "memory_test_fakes.h"
#include "psx_memory.h"
#include "core/render_pass_journal.h"
#include "core/render_pass.h"

namespace {

// Arenas only grow for the life of the process, so every test runs in a
// freshly started child that begins with both arenas empty.
class ModArena : public ::testing::Test {
protected:
    // The threadsafe style makes gtest re-execute the test binary for a death test instead of
    // carrying on from a plain fork, so arena bytes allocated in the parent are not inherited.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The body is variadic because it holds commas outside parentheses, which the preprocessor would
// otherwise split into separate arguments. fake_boot(false) runs first in the child, so a body
// starts from a booted bus with the smaller RAM.
#define IN_CHILD(...) EXPECT_IN_FRESH_PROCESS(fake_boot(false); __VA_ARGS__)

// The cursor is rounded up to the alignment before the size is added: after 16 bytes, a request
// aligned to 64 starts at 0x40 and leaves the used count at 0x44, which is 68. Alignment 0 is
// accepted, while 3 (not a power of two), 8192 (too large) and size 0 return 0.
TEST_F(ModArena, BumpAllocationAlignsAndRefusesBadRequests) {
    // A refused request must not move the cursor. The request for 0x100000 - 68 bytes proves it:
    // it still starts at offset 0x44 and fills the 1 MiB arena to its last byte, after which even
    // one byte is refused.
    IN_CHILD({
        EXPECT_EQ(psx_mod_memory_alloc(16, 0), 0x9F000000u);
        EXPECT_EQ(psx_mod_memory_alloc(4, 64), 0x9F000040u);
        EXPECT_EQ(psx_mod_memory_used(), 68u);
        EXPECT_EQ(psx_mod_memory_alloc(4, 3), 0u);
        EXPECT_EQ(psx_mod_memory_alloc(4, 8192), 0u);
        EXPECT_EQ(psx_mod_memory_alloc(0, 4), 0u);
        EXPECT_EQ(psx_mod_memory_alloc(0x100000u, 1), 0u) << "does not fit after 68 bytes";
        EXPECT_EQ(psx_mod_memory_used(), 68u) << "failures change nothing";
        EXPECT_EQ(psx_mod_memory_alloc(0x100000u - 68u, 1), 0x9F000044u);
        EXPECT_EQ(psx_mod_memory_alloc(1, 1), 0u);

        EXPECT_EQ(psx_mod_gpu_dma_memory_alloc(0x800000u, 1), 0x80800000u);
        EXPECT_EQ(psx_mod_gpu_dma_memory_alloc(1, 0), 0u);
        EXPECT_EQ(psx_mod_gpu_dma_memory_used(), 0x800000u);
    });
}

// An access counts as inside the arena when its whole width is allocated, not just its first byte.
// Addresses 0x1F000000, 0x9F000000 and 0xBF000000 reach the same byte, so stores go through one
// segment and reads through another. The second allocation zeroes its own 15 bytes and must leave
// the 0x5A in byte 0 alone.
TEST_F(ModArena, BusSeesOnlyAllocatedBytesInEverySegment) {
    // What an unallocated read gives depends on the arena: all ones in the 0x1F000000 window, zero
    // in the GPU-DMA one. The last check reads the upper half of a little-endian word, so
    // 0xCAFEF00D at offset 0xC gives 0xCAFE at offset 0xE.
    IN_CHILD({
        ASSERT_EQ(psx_mod_memory_alloc(1, 1), 0x9F000000u);
        psx_write_half(0x1F000000u, 0xABCD);  // needs two bytes: dropped
        EXPECT_EQ(psx_read_half(0x1F000000u), 0xFFFFu);
        psx_write_byte(0xBF000000u, 0x5A);
        EXPECT_EQ(psx_read_byte(0x1F000000u), 0x5Au);
        EXPECT_EQ(psx_read_byte(0x9F000001u), 0xFFu);

        ASSERT_EQ(psx_mod_memory_alloc(15, 1), 0x9F000001u);
        EXPECT_EQ(psx_read_word(0x9F000000u), 0x0000005Au) << "allocation zeroes its bytes";
        psx_write_word(0x1F00000Cu, 0x11223344u);
        EXPECT_EQ(psx_read_word(0xBF00000Cu), 0x11223344u);
        EXPECT_EQ(psx_read_word(0x1F000010u), 0xFFFFFFFFu);

        ASSERT_EQ(psx_mod_gpu_dma_memory_alloc(0x10, 4), 0x80800000u);
        psx_write_word(0xA080000Cu, 0xCAFEF00Du);
        EXPECT_EQ(psx_read_word(0x0080000Cu), 0xCAFEF00Du);
        EXPECT_EQ(psx_read_word(0x80800010u), 0u) << "unallocated GPU-DMA bytes read 0";
        EXPECT_EQ(psx_read_half(0x8080000Eu), 0xCAFEu);
    });
}

// 8 MiB of RAM ends at 0x7FFFFF, so the arena's first byte at 0x800000 is the very next address.
// Storing to address 0 after the arena store shows that neither aliases the other: a mirrored
// arena address would read back 0x9ABCDEF0.
TEST_F(ModArena, EightMiBRamEndsWhereTheGpuDmaArenaBegins) {
    EXPECT_IN_FRESH_PROCESS({
        fake_boot(true);
        ASSERT_EQ(psx_mod_gpu_dma_memory_alloc(0x1000, 1), 0x80800000u);
        psx_write_word(0x80800000u, 0x12345678u);
        psx_write_word(0x80000000u, 0x9ABCDEF0u);
        EXPECT_EQ(psx_read_word(0x00800000u), 0x12345678u);
        EXPECT_EQ(psx_read_word(0x00000000u), 0x9ABCDEF0u);
    });
}

// Without arena bytes behind it, an address folds into 2 MiB RAM: 0x801000 & 0x1FFFFF is 0x001000.
// After the first 0x1000 bytes, 0x800FFC is the last word inside the arena and 0x801000 still
// folds. The second allocation moves the end to 0x802000, so the same address now resolves to
// itself.
TEST_F(ModArena, GpuDmaAddressesResolveToTheArenaOrRam) {
    // The containment check treats the range end as exclusive: 0x1000 bytes from 0x801000 end
    // exactly at 0x802000 and pass, one more fails. A zero length is refused, and so is a range
    // that starts below the arena. Packet keys drop the segment bits and the low two bits, so
    // 0xA0801FFE becomes 0x801FFC.
    IN_CHILD({
        EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x00801000u), 0x001000u);
        EXPECT_EQ(psx_gpu_packet_key(0x80801000u), 0x001000u);
        ASSERT_NE(psx_mod_gpu_dma_memory_alloc(0x1000, 1), 0u);
        EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x00801000u), 0x001000u) << "needs 4 allocated bytes there";
        EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x00800FFCu), 0x800FFCu);
        ASSERT_NE(psx_mod_gpu_dma_memory_alloc(0x1000, 1), 0u);
        EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x00801000u), 0x801000u);
        EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0xFF801003u), 0x801000u) << "24-bit, word aligned";

        EXPECT_EQ(psx_mod_gpu_dma_memory_contains(0x80801000u, 0x1000), 1);
        EXPECT_EQ(psx_mod_gpu_dma_memory_contains(0x80801000u, 0x1001), 0);
        EXPECT_EQ(psx_mod_gpu_dma_memory_contains(0x80801000u, 0), 0);
        EXPECT_EQ(psx_mod_gpu_dma_memory_contains(0x007FFFFCu, 4), 0);

        EXPECT_EQ(psx_gpu_packet_key(0xA0801FFEu), 0x801FFCu);
        EXPECT_EQ(psx_gpu_packet_key(0x80012346u), 0x012344u);
        EXPECT_EQ(psx_gpu_packet_key(0x00212344u), 0x012344u) << "2 MiB mirrors share a key";
        EXPECT_EQ(psx_gpu_packet_key(0xA0012344u), psx_gpu_packet_key(0x00012344u));
    });
}

// A record is a 16-byte header followed by the used bytes of both arenas, here 16 + 256 + 32 = 304
// bytes. The header carries both used sizes, so a record fits just the layout it was taken from.
// Empty arenas produce no record, and validating one against them fails.
TEST_F(ModArena, SnapshotRecordRoundTripsAndRefusesOtherLayouts) {
    // Validation has to come before any byte is copied. Once the first arena has grown from 0x100
    // to 0x104, the old record is refused and the 7 stored just before the attempt is still there.
    // The cookie is computed from the same two sizes with wrapping 32-bit arithmetic, so it
    // changes with the layout too.
    IN_CHILD({
        EXPECT_EQ(psx_mod_memory_snapshot_bytes(), 0u);
        EXPECT_EQ(psx_mod_memory_layout_cookie(), 0u);
        uint8_t empty[16] = {1};
        psx_mod_memory_snapshot_write(empty);
        EXPECT_EQ(empty[0], 1u) << "nothing written for empty arenas";
        EXPECT_EQ(psx_mod_memory_snapshot_validate(empty, 16), 0);

        ASSERT_NE(psx_mod_memory_alloc(0x100, 4), 0u);
        ASSERT_NE(psx_mod_gpu_dma_memory_alloc(0x20, 4), 0u);
        psx_write_word(0x9F000010u, 0xA5A5A5A5u);
        psx_write_word(0x80800004u, 0x5A5A5A5Au);
        EXPECT_EQ(psx_mod_memory_snapshot_bytes(), 16u + 0x100u + 0x20u);
        EXPECT_EQ(psx_mod_memory_layout_cookie(), 0x20u ^ (0x100u * 16777619u) ^ 0x4D4F4402u);
        std::vector<uint8_t> rec(psx_mod_memory_snapshot_bytes());
        psx_mod_memory_snapshot_write(rec.data());
        uint32_t hdr[4];
        memcpy(hdr, rec.data(), 16);
        EXPECT_EQ(hdr[0], 1u);
        EXPECT_EQ(hdr[1], 0x800000u);
        EXPECT_EQ(hdr[2], 0x100u);
        EXPECT_EQ(hdr[3], 0x20u);

        psx_write_word(0x9F000010u, 0);
        psx_write_word(0x80800004u, 0);
        EXPECT_EQ(psx_mod_memory_snapshot_read(rec.data(), (uint32_t)rec.size()), 1);
        EXPECT_EQ(psx_read_word(0x1F000010u), 0xA5A5A5A5u);
        EXPECT_EQ(psx_read_word(0x00800004u), 0x5A5A5A5Au);

        EXPECT_EQ(psx_mod_memory_snapshot_validate(rec.data(), (uint32_t)rec.size() - 1), 0);
        EXPECT_EQ(psx_mod_memory_snapshot_validate(nullptr, (uint32_t)rec.size()), 0);
        std::vector<uint8_t> bad = rec;
        bad[0] = 2;
        EXPECT_EQ(psx_mod_memory_snapshot_read(bad.data(), (uint32_t)bad.size()), 0);
        bad = rec;
        bad[4] = 1;
        EXPECT_EQ(psx_mod_memory_snapshot_validate(bad.data(), (uint32_t)bad.size()), 0);

        ASSERT_NE(psx_mod_memory_alloc(4, 1), 0u);  // layout grew to 0x104
        EXPECT_EQ(psx_mod_memory_snapshot_validate(rec.data(), (uint32_t)rec.size()), 0);
        psx_write_word(0x9F000010u, 7);
        EXPECT_EQ(psx_mod_memory_snapshot_read(rec.data(), (uint32_t)rec.size()), 0);
        EXPECT_EQ(psx_read_word(0x9F000010u), 7u);
    });
}

// ---- render passes ----
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    // With no bytes the loop is skipped and this start value comes back unchanged, which is what
    // the next test expects for two empty arenas.
    uint64_t h = 0x14650FB0739D0383ull;
    // The xor must come before the multiply, and the product wraps at 64 bits. The expected hash
    // depends on byte order, so callers feed the 0x9F000000 arena first and the GPU-DMA arena
    // second.
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

// The fill gives each word of the first arena its own value, because multiplying by an odd
// constant is one-to-one modulo 2^32. A page restored to the wrong place or left half restored
// therefore changes the hash.
TEST_F(ModArena, RenderPassJournalRollsBackArenaStoresExactly) {
    // Four journal entries come from five arena stores. Offsets 0x100 and 0x200 share page 0, the
    // word at 0xFFE adds page 1, 0xBF002FFF adds page 2 through another segment, and 0x80801000
    // adds page 1 of the GPU-DMA arena. The page counter keeps running across passes, so it is
    // compared with its earlier value. Rollback happens before the pass flag is cleared and leaves
    // the journal empty.
    IN_CHILD({
        EXPECT_EQ(render_pass_mod_arenas_hash(), 0x14650FB0739D0383ull);
        ASSERT_NE(psx_mod_memory_alloc(0x3000, 1), 0u);
        ASSERT_NE(psx_mod_gpu_dma_memory_alloc(0x2000, 1), 0u);
        for (uint32_t a = 0; a < 0x3000; a += 4) psx_write_word(0x9F000000u + a, a * 2654435761u);
        for (uint32_t a = 0; a < 0x2000; a += 4) psx_write_word(0x80800000u + a, ~a);
        std::vector<uint8_t> before;
        for (uint32_t a = 0; a < 0x3000; ++a) before.push_back(psx_read_byte(0x9F000000u + a));
        for (uint32_t a = 0; a < 0x2000; ++a) before.push_back(psx_read_byte(0x80800000u + a));
        const uint64_t hash = render_pass_mod_arenas_hash();
        EXPECT_EQ(hash, fnv1a(before));
        const uint64_t pages = g_render_pass_mod_pages;

        g_psx_render_pass_active = 1;
        psx_write_word(0x9F000100u, 1);
        psx_write_word(0x9F000200u, 2);      // same page: journaled once
        psx_write_word(0x9F000FFEu, 3);      // misaligned across pages 0 and 1
        psx_host_write_byte(0xBF002FFFu, 4);
        psx_write_half(0x80801000u, 5);
        psx_write_word(0x9F003000u, 6);      // past the allocation: not an arena store
        EXPECT_EQ(render_pass_journal_entries(), 4u);
        EXPECT_EQ(g_render_pass_mod_pages, pages + 4);
        EXPECT_EQ(psx_read_word(0x1F000200u), 2u);
        EXPECT_NE(render_pass_mod_arenas_hash(), hash);
        render_pass_mod_arenas_rollback();
        g_psx_render_pass_active = 0;

        EXPECT_EQ(render_pass_journal_entries(), 0u);
        EXPECT_EQ(render_pass_mod_arenas_hash(), hash);
        EXPECT_EQ(psx_read_word(0x1F000200u), 0x200u * 2654435761u);

        g_psx_render_pass_active = 1;  // a second pass journals afresh
        psx_write_word(0x9F000100u, 9);
        EXPECT_EQ(render_pass_journal_entries(), 1u);
        render_pass_mod_arenas_rollback();
        g_psx_render_pass_active = 0;
        EXPECT_EQ(render_pass_mod_arenas_hash(), hash);
    });
}

// Loading a record overwrites arena bytes without a bus store, so it has to journal them itself
// during a pass. The three values tell the cases apart: the record holds 0x11, the arena held 0x22
// when the pass began, and rollback must bring back 0x22.
TEST_F(ModArena, SnapshotLoadDuringAPassIsRolledBackToo) {
    IN_CHILD({
        ASSERT_NE(psx_mod_memory_alloc(0x40, 1), 0u);
        psx_write_word(0x9F000000u, 0x11u);
        std::vector<uint8_t> rec(psx_mod_memory_snapshot_bytes());
        psx_mod_memory_snapshot_write(rec.data());
        psx_write_word(0x9F000000u, 0x22u);
        g_psx_render_pass_active = 1;
        EXPECT_EQ(psx_mod_memory_snapshot_read(rec.data(), (uint32_t)rec.size()), 1);
        EXPECT_EQ(psx_read_word(0x9F000000u), 0x11u);
        render_pass_mod_arenas_rollback();
        g_psx_render_pass_active = 0;
        EXPECT_EQ(psx_read_word(0x9F000000u), 0x22u);
    });
}

// Refusal counters accumulate over the life of the process, so the test compares differences. The
// RAM and scratchpad stores are read back through another segment after the pass has ended. The
// refused store to 0xFFFE0130 must also leave the cache control at 0, not merely be counted.
TEST_F(ModArena, RenderPassStoresOutsideTheArenasGoThroughTheRouter) {
    IN_CHILD({
        const uint64_t dropped_spu = g_render_pass_dropped_writes[RENDER_PASS_REFUSE_SPU];
        const uint64_t dropped_other = g_render_pass_dropped_writes[RENDER_PASS_REFUSE_OTHER];
        g_psx_render_pass_active = 1;
        psx_write_word(0x80001000u, 0xAABBCCDDu);  // RAM through the context
        psx_write_half(0x1F800010u, 0x1234);       // scratchpad
        psx_write_half(0x1F801C00u, 1);            // SPU refused
        psx_write_word(0xFFFE0130u, 1);            // above KSEG1 refused
        psx_write_word(0x1F801810u, 0xE1000000u);  // GP0 forwarded to the bus's I/O writer
        g_psx_render_pass_active = 0;
        EXPECT_EQ(psx_read_word(0x00001000u), 0xAABBCCDDu);
        EXPECT_EQ(psx_read_half(0x9F800010u), 0x1234u);
        EXPECT_EQ(g_render_pass_dropped_writes[RENDER_PASS_REFUSE_SPU], dropped_spu + 1);
        EXPECT_EQ(g_render_pass_dropped_writes[RENDER_PASS_REFUSE_OTHER], dropped_other + 1);
        EXPECT_TRUE(fake::calls_of("spu_write").empty());
        ASSERT_EQ(fake::calls_of("gp0").size(), 1u);
        EXPECT_EQ(fake::calls_of("gp0")[0].value, 0xE1000000u);
        EXPECT_EQ(memory_get_cache_ctrl(), 0u);
    });
}

// Bit 16 of the status register isolates the cache. RAM at 0x2000 must then stay 0 while the word
// shows up at scratchpad offset 0, because 0x2000 is a multiple of the 1 KiB scratchpad. The
// pointer to the local sr is dropped before the reads, so they run without isolation, and before
// sr goes out of scope.
TEST_F(ModArena, IsolatedRenderPassStoresOnlyTouchTheCache) {
    IN_CHILD({
        uint32_t sr = 0x10000u;
        psx_write_word(0xFFFE0130u, 0x80u);
        memory_set_sr_ptr(&sr);
        g_psx_render_pass_active = 1;
        psx_write_word(0x80002000u, 0x01020304u);
        g_psx_render_pass_active = 0;
        memory_set_sr_ptr(nullptr);
        EXPECT_EQ(psx_read_word(0x80002000u), 0u);
        EXPECT_EQ(psx_read_word(0x1F800000u), 0x01020304u);
        EXPECT_EQ(fake::isc_stores, 1u);
    });
}

// The router itself, on a context of its own.
uint8_t s_ram[64], s_pad[16];
// Kept at file scope because io_writer is a plain function pointer in the context and has no way
// to carry a capture.
std::vector<FakeCall> s_io;
void io_writer(uint32_t a, uint32_t v, uint32_t w) { s_io.push_back({"io", a, v, w}); }

// A result of -1 means the store was not refused, whether it was written to a buffer, forwarded or
// ignored. Values 0 to 5 are the refusal category, which
// RenderPassStoresOutsideTheArenasGoThroughTheRouter uses as an index into the drop counters.
TEST(RenderPassRouter, CategoriesOfRefusedStores) {
    RenderPassStoreContext ctx{s_ram, sizeof s_ram, s_pad, sizeof s_pad, 0, io_writer};
    // Address alone does not decide a row. At 0x1F801814 a word of 0x04000002 is forwarded and
    // 0x03000000 is refused, and at 0x1F801810 a halfword is refused where a word with 0xE1000000
    // passes. Changing the router's rules means checking width and value as well.
    struct Row {
        uint32_t addr, width, value;
        int32_t result;
        bool forwarded;
    } rows[] = {
        {0x80000010u, 4, 0x11223344u, -1, false},
        {0x1F800004u, 2, 0x5566u, -1, false},
        {0x1F801C00u, 2, 1, 0, false},
        {0x1F801801u, 1, 1, 1, false},
        {0x1F801104u, 4, 1, 2, false},
        {0x1F8010F0u, 4, 1, -1, true},  // DMA control: ordering-table clears need it
        {0x1F8010E8u, 4, 1, -1, true},  // the ordering-table channel
        {0x1F8010C8u, 4, 1, 3, false},  // another channel
        {0x1F8010A8u, 4, 0x01000401u, -1, true},
        {0x1F801810u, 2, 1, 4, false},
        {0x1F801814u, 4, 0x03000000u, 4, false},
        {0x1F801814u, 4, 0x10000007u, -1, true},
        {0x1F801814u, 4, 0x04000002u, -1, true},
        {0x1F801814u, 4, 0x11000000u, 4, false},
        {0x1F801810u, 4, 0xE1000000u, -1, true},
        {0x1F801070u, 4, 0, -1, true},
        {0x1F801060u, 4, 0, 5, false},
        {0xC0000000u, 4, 0, 5, false},
        {0x1F000000u, 4, 0, 5, false},
    };
    for (const Row& r : rows) {
        // Clearing per row makes the size below speak for this store alone, so a refused store
        // that still leaked to the writer would be caught.
        s_io.clear();
        EXPECT_EQ(render_pass_store_to(&ctx, r.addr, r.value, r.width), r.result) << std::hex << r.addr;
        EXPECT_EQ(s_io.size(), r.forwarded ? 1u : 0u) << std::hex << r.addr;
    }
    uint32_t w = 0;
    memcpy(&w, s_ram + 0x10, 4);
    EXPECT_EQ(w, 0x11223344u);
    // The halfword is stored low byte first: 0x66 at offset 4 and 0x55 at offset 5 give 0x5566.
    EXPECT_EQ(s_pad[4] | (s_pad[5] << 8), 0x5566);
    // Isolation is not a refusal, so the result is still -1. Storing 0 over the earlier 0x11223344
    // makes an unwanted write visible.
    ctx.cache_isolated = 1;
    EXPECT_EQ(render_pass_store_to(&ctx, 0x80000010u, 0, 4), -1);
    memcpy(&w, s_ram + 0x10, 4);
    EXPECT_EQ(w, 0x11223344u) << "nothing done while isolated";

    // The read filter applies just while the pass flag is set: the same address is allowed here
    // and refused two lines further down.
    EXPECT_EQ(render_pass_mmio_read_allowed(0x1F801044u, 4), 1) << "no pass running";
    g_psx_render_pass_active = 1;
    EXPECT_EQ(render_pass_mmio_read_allowed(0x1F801044u, 4), 0);
    EXPECT_EQ(render_pass_mmio_read_allowed(0x1F801803u, 1), 0);
    EXPECT_EQ(render_pass_mmio_read_allowed(0x1F801824u, 4), 0);
    EXPECT_EQ(render_pass_mmio_read_allowed(0x1F801FFEu, 2), 0);
    EXPECT_EQ(render_pass_mmio_read_allowed(0x1F801814u, 4), 1);
    EXPECT_EQ(render_pass_mmio_read_allowed(0x1F801070u, 4), 1);
    // This test runs in the shared process, so a flag left at 1 would make later tests run as if
    // inside a pass.
    g_psx_render_pass_active = 0;
}

// A pass rectangle of 64 x 64 at (100, 100) in a 1024 x 512 VRAM.
TEST(RenderPassVram, PolicyClipsJournalsAndRefuses) {
    // Zero-initialised, the journal has no entries and no buffers. The policy answers 1 when the
    // rectangle must be saved before it is written, 0 when nothing needs saving and 2 when the
    // write is refused.
    RenderPassVramJournal j{};
    struct Case {
        int x, y, w, h, allowed;
        int result, cx, cy, cw, ch;
    } cases[] = {
        {-8, 0, 16, 4, 1, 1, 0, 0, 8, 4},        // clipped before deciding
        {110, 110, 8, 8, 0, 0, 110, 110, 8, 8},  // inside the pass
        {0, 0, 0, 4, 1, 0, 0, 0, 0, 4},          // empty
        {1020, 0, 16, 4, 1, 1, 1020, 0, 4, 4},   // cut at the right edge
        {0, 0, 8, 8, 0, 2, 0, 0, 8, 8},          // journaling not allowed
        {1024, 0, 8, 8, 1, 0, 1024, 0, 0, 8},    // nothing left after clipping
    };
    for (const Case& k : cases) {
        // The policy rewrites the rectangle in place, so it works on copies and the table stays
        // intact for the failure message. For example x = -8 with width 16 becomes x = 0 with
        // width 8.
        int x = k.x, y = k.y, w = k.w, h = k.h;
        EXPECT_EQ(render_pass_vram_policy(&j, 100, 100, 64, 64, 1024, 512, k.allowed, &x, &y, &w, &h), k.result)
            << k.x << "," << k.y;
        // The clipped rectangle matters just for result 1, where the caller passes it on to the
        // journal.
        if (k.result == 1) {
            EXPECT_EQ(x, k.cx);
            EXPECT_EQ(y, k.cy);
            EXPECT_EQ(w, k.cw);
            EXPECT_EQ(h, k.ch);
        }
    }
}

TEST(RenderPassVram, SixtyFourthEntryCoversEverythingAndRollbackIsNewestFirst) {
    // Static because 1024 * 512 pixels of 16 bits take 1 MiB, a lot for a stack frame.
    static uint16_t vram[1024 * 512];
    // Each pixel holds its own index modulo 65536, so a restored value can be computed: pixel
    // 410500 at (900, 400) holds 17284.
    for (int i = 0; i < 1024 * 512; ++i) vram[i] = (uint16_t)i;
    RenderPassVramJournal j{};
    int x = 0, y = 0, w = 4, h = 1;
    ASSERT_EQ(render_pass_vram_policy(&j, 500, 500, 1, 1, 1024, 512, 1, &x, &y, &w, &h), 1);
    ASSERT_EQ(render_pass_journal_add(&j, vram, 1024, x, y, w, h), 0);
    vram[1] = 0xAAAA;  // the first write
    // an overlapping second entry saves the already-written pixel
    ASSERT_EQ(render_pass_journal_add(&j, vram, 1024, 1, 0, 2, 1), 1);
    // Entry 0 saved pixel 1 as 1 and entry 1 saved it as 0xAAAA. Undoing entry 1 first and entry 0
    // last ends at 1, while the opposite order would leave 0xAAAA.
    vram[1] = 0xBBBB;
    // Entries 2 to 62 bring the count to 63. The rectangles start 8 pixels apart and are 2 wide,
    // so none is covered by an earlier entry, and x ends at 497, short of the pass rectangle at
    // (500, 500).
    for (int i = 2; i < 63; ++i) {
        x = 8 * i, y = 10, w = 2, h = 2;
        ASSERT_EQ(render_pass_vram_policy(&j, 500, 500, 1, 1, 1024, 512, 1, &x, &y, &w, &h), 1);
        ASSERT_EQ(render_pass_journal_add(&j, vram, 1024, x, y, w, h), i);
    }
    // One slot is left, so the policy widens this small request to the whole VRAM. From then on no
    // write can need a 65th entry.
    x = 3, y = 300, w = 2, h = 2;
    ASSERT_EQ(render_pass_vram_policy(&j, 500, 500, 1, 1, 1024, 512, 1, &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
    ASSERT_EQ(render_pass_journal_add(&j, vram, 1024, x, y, w, h), 63);
    x = 900, y = 400, w = 4, h = 4;
    EXPECT_EQ(render_pass_vram_policy(&j, 500, 500, 1, 1, 1024, 512, 1, &x, &y, &w, &h), 0)
        << "inside the whole-VRAM entry";
    // This copy is passed to the policy alone. Shrinking its last entry to one pixel gives a full
    // table in which nothing covers (900, 400), so the answer is 2 instead of 0.
    RenderPassVramJournal full = j;
    full.x[63] = full.y[63] = 0;
    full.w[63] = full.h[63] = 1;
    x = 900, y = 400, w = 4, h = 4;
    EXPECT_EQ(render_pass_vram_policy(&full, 500, 500, 1, 1, 1024, 512, 1, &x, &y, &w, &h), 2) << "a 65th";
    // Adding to a full table fails by itself with -1, even when the policy was not asked first.
    EXPECT_EQ(render_pass_journal_add(&j, vram, 1024, 0, 0, 1, 1), -1);
    // Neither pixel lies in the small rectangles, so just the whole-VRAM entry can bring them
    // back.
    vram[700] = 0;
    vram[1024 * 400 + 900] = 0;
    render_pass_journal_rollback(&j, vram, 1024);
    EXPECT_EQ(vram[1], 1u) << "the oldest content wins";
    EXPECT_EQ(vram[700], 700u);
    EXPECT_EQ(vram[1024 * 400 + 900], (uint16_t)(1024 * 400 + 900));
    EXPECT_EQ(j.count, 0);
    EXPECT_NE(j.saved[0], nullptr) << "buffers kept for the next pass";
    // Rollback resets the count but keeps the buffers, so they are released by this separate call,
    // which also zeroes the capacities.
    render_pass_journal_free(&j);
    EXPECT_EQ(j.saved[0], nullptr);
    EXPECT_EQ(j.capacity[63], 0u);
}

}  // namespace
