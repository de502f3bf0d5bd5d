// A fresh sound processor on a guest clock the test moves by hand, and
// helpers that build ADPCM blocks and step the mixer by output samples.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/interrupts.h"
#include "devices/spu/spu.h"
#include "devices/spu/spu_internal.h"
#include "psx_guest_clock.h"

namespace spu_test {

constexpr uint32_t kCtrl = 0x1F801DAAu;
constexpr uint32_t kStat = 0x1F801DAEu;
constexpr uint32_t kIrqAddr = 0x1F801DA4u;
constexpr uint32_t kXferAddr = 0x1F801DA6u;
constexpr uint32_t kXferData = 0x1F801DA8u;
constexpr uint32_t kKeyOn = 0x1F801D88u;
constexpr uint32_t kKeyOff = 0x1F801D8Cu;
constexpr uint32_t kMainL = 0x1F801D80u;
constexpr uint32_t kMainR = 0x1F801D82u;

inline uint32_t voice_reg(uint32_t voice, uint32_t k) { return 0x1F801C00u + 16u * voice + 2u * k; }

// 16-byte block: header = filter << 4 | shift, flags, 28 nibbles
inline std::vector<uint8_t> adpcm_block(uint8_t header, uint8_t flags, const std::vector<int>& nibbles = {})
{
    std::vector<uint8_t> b(16, 0);
    b[0] = header;
    b[1] = flags;
    for (size_t k = 0; k < nibbles.size() && k < 28; ++k) {
        const uint8_t n = (uint8_t)(nibbles[k] & 0xF);
        b[2 + k / 2] |= (k & 1) ? (uint8_t)(n << 4) : n;
    }
    return b;
}

class SpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        psx_cycle_count = 0;
        g_psx_cyc_batch = 0;
        g_psx_cyc_local_acc = nullptr;
        spu_set_output_gate(nullptr);
        spu_set_pcm_overlay(nullptr);
        spu_init();
        audio_trace_init();
        i_stat = 0;
        spu_catch_up();  // anchors the mixer clock at 0
    }
    void TearDown() override
    {
        spu_set_output_gate(nullptr);
        spu_set_pcm_overlay(nullptr);
    }

    // Moves the guest clock on by n output samples and renders them.
    void run_samples(uint32_t n)
    {
        psx_cycle_count += (uint64_t)n * SPU_CYCLES_PER_SAMPLE;
        spu_catch_up();
    }
    void put_ram(uint32_t addr, const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i) spu::g.ram[(addr + i) & spu::kRamMask] = bytes[i];
    }
    std::vector<int16_t> pop_all()
    {
        std::vector<int16_t> out(2u * spu_output_available());
        spu_output_pop(out.data(), spu_output_available());
        return out;
    }
    bool spu_irq_pending() const { return (i_stat >> PSX_IRQ_SPU) & 1u; }
};

}  // namespace spu_test
