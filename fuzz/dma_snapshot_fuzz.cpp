// DMA snapshot record on the controller with the recording stand-ins of its
// devices (the DMA tests' fake console): a refused read changes nothing; an
// accepted one re-saves to the same bytes. The restored transfers then run
// against willing devices for a few hundred cycles, and a restored list
// walk is drained the way a render pass drains it, without a cycle budget:
// neither may run away or crash.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "core/device_deps.h"
#include "core/dma.h"
#include "dma_test_fakes.h"

namespace {

std::vector<uint8_t> record()
{
    std::vector<uint8_t> r(dma_snapshot_bytes());
    dma_snapshot_write(r.data());
    return r;
}

constexpr uint32_t kDpcr = 0x1F8010F0, kChcr0 = 0x1F801088, kChcr2 = 0x1F8010A8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fake_reset();
    // A small ordering table for restored walks to land in: 0x100 -> 0x200 -> end.
    set_ram_word(0x100, (2u << 24) | 0x200);
    set_ram_word(0x200, 0x00FFFFFFu);
    // A live state a refused read must keep: an MDEC-in transfer waiting.
    g_fake.mdec_in_space = 0;
    dma_write(kDpcr, 0x0FEDCBA9u | 0x08888888u);
    dma_write(0x1F801080, 0x1000);
    dma_write(0x1F801084, 16);
    dma_write(kChcr0, 0x01000001u);
    const std::vector<uint8_t> before = record();

    const int accepted = dma_snapshot_read(data, size);
    const std::vector<uint8_t> after = record();
    if (!accepted) {
        if (after != before) {
            fprintf(stderr, "dma: a refused record changed the controller\n");
            abort();
        }
        return 0;
    }
    if (after != std::vector<uint8_t>(data, data + size)) {
        fprintf(stderr, "dma: an accepted record re-saves differently\n");
        abort();
    }
    g_fake.mdec_in_space = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < 64; ++i) {
        g_fake.mdec_out.push_back(i);
        g_fake.cd_fifo.push_back(i);
    }
    fake_run(300);
    if (dma_gpu_linked_list_active()) {
        g_psx_render_pass_active = 1;
        dma_write(kChcr2, 0x01000401u);
        g_psx_render_pass_active = 0;
    }
    return 0;
}
