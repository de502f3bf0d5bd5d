// Serial port registers with nothing plugged in: a data write completes at
// once and the received byte is 0xFF (an open line); mode, control and baud
// are plain storage.
#include "devices/sio.h"

namespace {

struct Port {
    uint16_t mode, ctrl, baud;
    uint8_t rx;
    bool rx_full;
};
Port s_port[2];
uint32_t s_seq;

constexpr uint32_t kStatTxReady = 1u << 0;
constexpr uint32_t kStatRxNotEmpty = 1u << 1;
constexpr uint32_t kStatTxDone = 1u << 2;

}  // namespace

extern "C" {

uint32_t sio_read(uint32_t address) {
    Port& p = s_port[(address >> 4) & 1u];
    switch (address & 0xFu) {
    case 0x0: {
        const uint32_t v = p.rx_full ? p.rx : 0xFFu;
        p.rx_full = false;
        return v;
    }
    case 0x4:
        return kStatTxReady | kStatTxDone | (p.rx_full ? kStatRxNotEmpty : 0u);
    case 0x8:
        return p.mode;
    case 0xA:
        return p.ctrl;
    case 0xE:
        return p.baud;
    default:
        return 0;
    }
}

void sio_write(uint32_t address, uint32_t value) {
    Port& p = s_port[(address >> 4) & 1u];
    switch (address & 0xFu) {
    case 0x0:
        p.rx = 0xFF;
        p.rx_full = true;
        ++s_seq;
        break;
    case 0x8:
        p.mode = (uint16_t)value;
        break;
    case 0xA:
        p.ctrl = (uint16_t)(value & ~0x50u);  // acknowledge and reset bits do not stick
        if (value & 0x40u) p.rx_full = false;
        break;
    case 0xE:
        p.baud = (uint16_t)value;
        break;
    default:
        break;
    }
}

void sio_tick(uint32_t cycles) { (void)cycles; }
void sio_advance(uint32_t cycles) { (void)cycles; }
uint32_t sio_cycles_to_irq(uint32_t i_mask) {
    (void)i_mask;
    return 0xFFFFFFFFu;
}
int sio_card_handoff_on_imask(uint32_t, uint32_t) { return 0; }
uint32_t sio_get_seq(void) { return s_seq; }
int sio_card_protocol_active(void) { return 0; }

}  // extern "C"
