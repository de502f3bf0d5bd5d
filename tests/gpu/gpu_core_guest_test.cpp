// A translated (and an interpreted) guest program builds an ordering table
// with packets hung out of order and sends it through DMA channel 2 in
// linked-list mode. The VRAM it leaves must equal what the same packets,
// fed word by word straight into GP0, draw.
#include <gtest/gtest.h>

#include <vector>

#include "cg_harness.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_vram.h"

namespace {

uint64_t vram_hash() {
    uint64_t h = 0x14650FB0739D0383ull;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(vram);
    for (size_t i = 0; i < sizeof vram; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// The packets of the list in guest RAM, in list order.
std::vector<uint32_t> list_words(uint32_t head) {
    std::vector<uint32_t> words;
    uint32_t node = head;
    for (int guard = 0; guard < 4096 && !(node & 0x800000u); ++guard) {
        const uint32_t header = cg_harness_ram_word(node);
        for (uint32_t i = 0; i < header >> 24; ++i) words.push_back(cg_harness_ram_word(node + 4 + 4 * i));
        node = header & 0xFFFFFFu;
    }
    return words;
}

TEST(GpuCoreGuest, LinkedListDrawingMatchesTheDirectWordStream) {
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "translated" : "interpreted");
        CPUState ctx;
        cg_harness_load(ctx, GPU_DMA_DRAW_EXE, native);
        gpu_init();
        const uint64_t blank = vram_hash();
        cg_harness_run_program(ctx);
        ASSERT_EQ(cg_harness_ram_word(0x1F0008), 1u) << "the channel finished";
        const uint64_t via_dma = vram_hash();
        EXPECT_NE(via_dma, blank);
        const std::vector<uint32_t> words = list_words(cg_harness_ram_word(0x1F0000));
        EXPECT_EQ(words.size(), cg_harness_ram_word(0x1F0004));
        // The fill (which ignores the drawing offset) covers 320 x 240...
        EXPECT_EQ(vram[300 * 1024 + 300], 0u) << "outside the fill";
        EXPECT_EQ(vram[235 * 1024 + 315], (0x40 >> 3) | ((0x30 >> 3) << 5) | ((0x20 >> 3) << 10));
        // ...and the upload landed at (512, 0).
        EXPECT_EQ(vram[0 * 1024 + 513], 0x1234u);

        gpu_init();
        for (uint32_t w : words) gpu_write_gp0(w);
        EXPECT_EQ(vram_hash(), via_dma);
        EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 0u);
    }
}

}  // namespace
