// Serial ports (controller/memory-card port 0x1F801040-0x1F80104F and port
// 1 0x1F801050-0x1F80105F): register interface and clock hooks. With no
// devices attached every exchanged byte reads 0xFF and no interrupt comes.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t sio_read(uint32_t address);
void sio_write(uint32_t address, uint32_t value);
void sio_tick(uint32_t cycles);
void sio_advance(uint32_t cycles);
uint32_t sio_cycles_to_irq(uint32_t i_mask);
int sio_card_handoff_on_imask(uint32_t old_mask, uint32_t new_mask);
uint32_t sio_get_seq(void);
int sio_card_protocol_active(void);

#ifdef __cplusplus
}
#endif
