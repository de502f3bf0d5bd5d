// Register answers of the device units that stand in front of devices whose
// machinery is not built yet (an idle GPU and serial ports), of a drive
// without a disc that was given no command, and of the motion decoder right
// after a reset.
#include <gtest/gtest.h>

#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_debug.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio.h"
#include "gpu/gpu_core.h"

namespace {

// Sends register writes to the GPU, a serial port, the CD drive and the motion decoder and checks
// what reads back. The device functions take no handle, so state belongs to the process and each
// step builds on the ones before it. The GPU and decoder parts open with a reset write and the
// serial part with sio_init, while the drive part relies on no command having been sent. The
// counter and its callback record vertical blanks.
int s_frames;
void count_frame() { ++s_frames; }

TEST(DeviceRegisters, GpuStatusResetDisplayAndField) {
    gpu_write_gp1(0x00000000u);
    const uint32_t stat = gpu_read_gpustat();
    EXPECT_EQ(stat & 0x1C000000u, 0x14000000u)
        << "ready for commands and DMA; VRAM data ready only during a VRAM-to-CPU transfer";
    EXPECT_NE(stat & (1u << 23), 0u) << "display off after reset";
    gpu_write_gp1(0x03000000u);
    EXPECT_EQ(gpu_read_gpustat() & (1u << 23), 0u);
    gpu_write_gp1(0x04000002u);
    EXPECT_EQ((gpu_read_gpustat() >> 29) & 3u, 2u);

    gpu_set_gp0_source(0x00012344u);
    EXPECT_EQ(gpu_get_gp0_source(), 0x00012344u);
    // The counter is global and may already be above zero, so the check uses a baseline taken just
    // before the write.
    const uint64_t words = g_gpu_gp0_words;
    gpu_write_gp0(0xE1000000u);
    EXPECT_EQ(g_gpu_gp0_words, words + 1);

    s_frames = 0;
    gpu_set_vblank_callback(count_frame);
    const uint32_t field = gpu_read_gpustat() >> 31;
    gpu_vblank_tick();
    EXPECT_EQ(gpu_read_gpustat() >> 31, field ^ 1u);
    gpu_vblank_tick();
    EXPECT_EQ(s_frames, 2);
    // Detach the callback so that later ticks no longer reach count_frame.
    gpu_set_vblank_callback(nullptr);
}

TEST(DeviceRegisters, SerialPortWithNothingAttached) {
    sio_init();
    EXPECT_EQ(sio_read(0x1F801044u) & 0x5u, 0x5u) << "transmit ready and done";
    const uint32_t seq = sio_get_seq();
    sio_write(0x1F80104Au, 0x1003u);
    EXPECT_EQ(sio_read(0x1F80104Au), 0x1003u);
    sio_write(0x1F801040u, 0x01u);
    sio_advance(1088);  // one byte's shift time
    EXPECT_NE(sio_read(0x1F801044u) & 0x2u, 0u);
    // Reading the data register takes the byte out, which is why the flag tested before and after
    // this read differs.
    EXPECT_EQ(sio_read(0x1F801040u), 0xFFu) << "an open line answers 0xFF";
    EXPECT_EQ(sio_read(0x1F801044u) & 0x2u, 0u);
    EXPECT_NE(sio_get_seq(), seq);
    sio_write(0x1F80104Eu, 0x0088u);
    EXPECT_EQ(sio_read(0x1F80104Eu), 0x0088u);
    EXPECT_EQ(sio_cycles_to_irq(0x80u), 0xFFFFFFFFu) << "nothing acknowledged, no interrupt to come";
    EXPECT_EQ(sio_card_protocol_active(), 0);
}

TEST(DeviceRegisters, IdleDriveAndMotionDecoder) {
    cdrom_write(0x1F801800u, 1);
    EXPECT_EQ(cdrom_read(0x1F801800u), 0x19u) << "index 1, parameter FIFO empty and not full";
    cdrom_write(0x1F801802u, 0x1F);  // index 1: interrupt enable
    // The index picks which register an address reaches, so it goes back to 0 before the mask is
    // read.
    cdrom_write(0x1F801800u, 0);
    EXPECT_EQ(cdrom_read(0x1F801803u), 0x1Fu) << "bank 0 answers the enable mask as stored";
    EXPECT_EQ(cdrom_read(0x1F801801u), 0u) << "empty response FIFO";
    EXPECT_EQ(cdrom_cycles_to_irq(0x4u), 0xFFFFFFFFu);
    EXPECT_EQ(cdrom_dma_ready(), 1) << "nothing coming: a transfer takes what the buffer holds";
    CdromDebugState snap{};
    EXPECT_EQ(cdrom_debug_snapshot(&snap), &snap);
    EXPECT_EQ(snap.irq_enable, 0x1Fu);
    EXPECT_EQ(snap.last_sector_lba, -1);

    mdec_write(0x1F801824u, 0x80000000u);
    // The value is the sum of 0x80000000 for the empty output, 0x06000000 for 15-bit, 0x00040000
    // for block 4 and 0xFFFF for no parameters due.
    EXPECT_EQ(mdec_read(0x1F801824u), 0x8604FFFFu) << "output empty, 15-bit, current block 4, no parameters due";
    mdec_write(0x1F801824u, 0x60000000u);
    EXPECT_NE(mdec_read(0x1F801824u) & (1u << 28), 0u);
    EXPECT_EQ(mdec_dma_read_ready(), 0);
    const uint32_t words[3] = {1, 2, 3};
    EXPECT_EQ(mdec_dma_write_words(words, 3), 3u);
}

}  // namespace
