// Guest services against the real sound processor and GPU: the register
// sequences they drive and the data they land, and the checks that refuse
// before anything is touched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "mods/mod_guest_services.h"
#include "mods/mod_plugin_context.h"
#include "psx_memory.h"

using namespace KelvaniteV4;

namespace {

// Start of the scratch area the tests write and upload from. It is word-aligned, so adding 2 makes
// a misaligned source.
constexpr uint32_t kRam = 0x80160000u;

TEST(GuestServices, HostRamWritesLandWhereTheyFit)
{
    // Seven bytes at an offset of 2 make both the start and the length uneven. The 0xEE filler
    // around them would show a write that was widened to whole words.
    const uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    for (uint32_t i = 0; i < 12; ++i)
        psx_host_write_byte(kRam + i, 0xEE);
    ASSERT_EQ(psx_mod_host_write_ram(kRam + 2, bytes, 7), 1);
    const uint8_t want[12] = {0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 7, 0xEE, 0xEE, 0xEE};
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(psx_read_byte(kRam + i), want[i]) << i;

    // From end - 7 the last byte lands on end - 1; from end - 6 it would land on end itself, so
    // the whole write is refused.
    const uint32_t end = 0x80000000u + g_psx_ram_size;
    EXPECT_EQ(psx_mod_host_write_ram(end - 7, bytes, 7), 1) << "ends at the end of RAM";
    EXPECT_EQ(psx_mod_host_write_ram(end - 6, bytes, 7), 0);
    EXPECT_EQ(psx_mod_host_write_ram(0xC0000000u, bytes, 1), 0);
    EXPECT_EQ(psx_mod_host_write_ram(kRam, nullptr, 1), 0);
    EXPECT_EQ(psx_mod_host_write_ram(kRam, nullptr, 0), 1);
    ModPluginContext& c = mod_plugin_context();
    // Own view together with a nonzero output depth is the state in which guest services must
    // refuse. The context is shared by the process, so it is put back before the test ends.
    c.netplay_own_view = true;
    c.host_output_depth = 1;
    EXPECT_EQ(psx_mod_host_write_ram(kRam, bytes, 1), 0);
    EXPECT_EQ(psx_mod_spu_upload(0, kRam, 4, 1), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(0, 0, 1, 1, kRam), 0);
    EXPECT_EQ(psx_mod_call_guest(nullptr, 0, 0, 0, 0, 0, 0), 0u);
    c = ModPluginContext{};
    EXPECT_EQ(psx_read_byte(kRam), 0xEE);
}

TEST(GuestServices, SoundRamUploadDrivesTheTransferRegisters)
{
    spu_init();
    for (uint32_t i = 0; i < 16; ++i)
        psx_host_write_byte(kRam + i, uint8_t(0x30 + i));
    spu_write(0x1F801DAAu, 0xC000u); // enabled, unmuted, no transfer
    // In order: a sound address that is no multiple of 8, a misaligned source, a length that is no
    // multiple of 4, a start at the end of the 512 KiB sound RAM, a length beyond it, and a source
    // outside main RAM.
    struct Refusal {
        uint32_t spu, address, bytes;
    } refusals[] = {{0x1004, kRam, 16}, {0x1000, kRam + 2, 16}, {0x1000, kRam, 14}, {0x80000, kRam, 16},
                    {0x1000, kRam, 0x80004}, {0x1000, 0xC0000000u, 16}};
    for (const Refusal& r : refusals)
        EXPECT_EQ(psx_mod_spu_upload(r.spu, r.address, r.bytes, 1), 0) << std::hex << r.spu << " " << r.address;

    ASSERT_EQ(psx_mod_spu_upload(0x1000, kRam, 16, 0), 1);
    // The transfer address register counts in units of 8 bytes, so 0x1000 reads back as 0x200.
    EXPECT_EQ(spu_read(0x1F801DA6u), 0x1000u / 8);
    EXPECT_EQ(spu_read(0x1F801DAAu) & 0x30u, 0x20u) << "left in DMA-write mode";
    uint8_t got[16];
    ASSERT_EQ(spu_ram_peek(0x1000, got, 16), 16u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(got[i], 0x30 + i) << i;
    // With the last argument 1 the transfer mode, bits 4 and 5 of the control register, is cleared
    // afterwards; with 0 above it stayed at DMA write.
    ASSERT_EQ(psx_mod_spu_upload(0x2000, kRam, 8, 1), 1);
    EXPECT_EQ(spu_read(0x1F801DAAu) & 0x30u, 0u) << "stopped";
    EXPECT_EQ(spu_read(0x1F801DAAu) & 0xC000u, 0xC000u) << "the other bits kept";
}

TEST(GuestServices, ImageLoadSendsTheWordsAnUploadTakes)
{
    for (uint32_t i = 0; i < 40; ++i)
        psx_host_write_half(kRam + 2 * i, uint16_t(0x100 + i));
    // Two pixels share a word and an odd count is padded: 3 pixels take 2 words, 30 take 15 and 33
    // take 17. The two shorter loads leave the DMA direction at 0, the longest at 2, CPU to GPU.
    struct Case {
        uint32_t w, h;
        uint32_t dma_direction;
    } cases[] = {{3, 1, 0}, {5, 6, 0}, {33, 1, 2}}; // 2, 15 and 17 words
    for (const Case& c : cases) {
        gpu_init();
        ASSERT_EQ(psx_mod_psyq_load_image(10, 20, c.w, c.h, kRam), 1) << c.w << "x" << c.h;
        // Source halfwords run row by row without padding between rows: in the 5 by 6 case pixel
        // (2, 1) is halfword 7, value 0x107.
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x)
                EXPECT_EQ(gpu_vram_peek(10 + x, 20 + y), 0x100 + y * c.w + x) << c.w << "x" << c.h << " " << x << "," << y;
        EXPECT_EQ(gpu_vram_peek(10 + c.w, 20), 0u) << "nothing past the rectangle";
        EXPECT_EQ((gpu_read_gpustat() >> 29) & 3u, c.dma_direction) << c.w << "x" << c.h;
    }
    // VRAM is 1024 by 512, so these go one past the width, the last column and the last row; then
    // come a misaligned source and one that starts at the end of RAM.
    EXPECT_EQ(psx_mod_psyq_load_image(0, 0, 1025, 1, kRam), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(1024, 0, 1, 1, kRam), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(0, 512, 1, 1, kRam), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(0, 0, 1, 1, kRam + 2), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(0, 0, 2, 1, 0x80000000u + g_psx_ram_size), 0);
}

} // namespace
