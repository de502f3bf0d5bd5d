// Idle CD-ROM register file: index select, interrupt enable and flag
// acknowledge, request register; status reports empty parameter/response/
// data FIFOs and never busy.
#include "devices/cdrom.h"

namespace {

uint8_t s_index;
uint8_t s_irq_enable;
uint8_t s_irq_flags;
uint8_t s_request;

uint8_t status_byte() {
    // bit 3: parameter FIFO empty, bit 4: parameter FIFO not full
    return (uint8_t)((s_index & 3u) | 0x18u);
}

}  // namespace

extern "C" {

uint32_t cdrom_read(uint32_t address) {
    switch (address & 3u) {
    case 0:
        return status_byte();
    case 3:
        // index 0/2: interrupt enable, 1/3: interrupt flags (upper bits read 1)
        return (uint32_t)(((s_index & 1u) ? s_irq_flags : s_irq_enable) | 0xE0u);
    default:
        return 0;  // response and data FIFOs are empty
    }
}

void cdrom_write(uint32_t address, uint32_t value) {
    const uint8_t v = (uint8_t)value;
    switch (address & 3u) {
    case 0:
        s_index = v & 3u;
        break;
    case 2:
        if (s_index == 1) s_irq_enable = v & 0x1Fu;
        break;
    case 3:
        if (s_index == 0) s_request = v;
        else if (s_index == 1) s_irq_flags &= (uint8_t)~(v & 0x1Fu);
        break;
    default:
        break;
    }
}

uint32_t cdrom_cycles_to_irq(uint32_t i_mask) {
    (void)i_mask;
    return 0xFFFFFFFFu;
}
void cdrom_advance(uint32_t cycles) { (void)cycles; }
int cdrom_load_in_progress(void) { return 0; }
uint32_t cdrom_dma_sector_word_count(void) { return 512; }
int cdrom_dma_ready(void) { return 0; }
uint32_t cdrom_dma_read(void) { return 0; }
int32_t cdrom_get_setloc_lba(void) { return -1; }

void cdrom_debug_snapshot(CdromDebugSnapshot* r) {
    if (!r) return;
    *r = CdromDebugSnapshot{};
    r->index = s_index;
    r->status = status_byte();
    r->irq_enable = s_irq_enable;
    r->irq_flags = s_irq_flags;
    r->request = s_request;
    r->setloc_lba = -1;
}

}  // extern "C"
