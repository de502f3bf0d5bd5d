/* The controller and memory-card port (0x1F801040-0x1F80105F): the register
   interface the memory bus calls, the clock hooks that drive the byte
   timing, and the few questions the interrupt service and the GPU ask.
   Pads and memory cards answer behind it (pad_port.h, memcard_files.h);
   diagnostic getters are in sio_diag.h. Emulation thread only. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Set while the shifter, the transmit buffer or the acknowledge timer has
   work; the clock may skip sio_advance while it is clear. */
extern uint32_t g_sio_timing_active;

/* Power-on state: registers, exchange, pad exchange and card transfers
   (each slot's FLAG back to 0x08); no pad connected. */
void sio_init(void);
/* Installs the port's rows in the core: bus port, clock row and the
   exchange state the interrupt service asks. */
void sio_install(void);

uint32_t sio_read(uint32_t address);
void sio_write(uint32_t address, uint32_t value);
/* Pacing walk over `cycles` (taken as signed; none when not above 0), then
   one legacy-countdown step. The bus calls sio_tick(0) on I_STAT reads. */
void sio_tick(uint32_t cycles);
/* Pacing walk of 64 cycles, then one legacy-countdown step. */
void sio_tick_quantum(void);
/* Elapsed guest cycles; nothing to do unless timing is active. */
void sio_advance(uint32_t cycles);
/* Cycles until the port next needs service; 0xFFFFFFFF for none or when
   I_MASK bit 7 is clear. */
uint32_t sio_cycles_to_irq(uint32_t i_mask);
/* Interrupt-mask writes, for the card hand-off log; 1 when recorded. */
int sio_card_handoff_on_imask(uint32_t old_mask, uint32_t new_mask);
/* Sequence of routed bytes (changes whenever a byte was exchanged). */
uint32_t sio_get_seq(void);
/* Non-zero while a card transfer (current or saved per slot) is open. */
int sio_card_protocol_active(void);
/* Asked before presenting a frame: true while a card transfer moves, and
   for a sixth of a second after its last byte. */
int sio_hold_present_for_card(void);

/* Side-effect-free views of the registers. */
uint16_t sio_peek_stat(void);
uint16_t sio_peek_ctrl(void);
uint8_t sio_peek_rx_data(void);
int32_t sio_peek_ack_visible_reads(void);
/* 1 when a read of the register at phys (0x1F801040-5F) or of I_STAT, made
   now, changes nothing: no legacy countdown runs, and for JOY_DATA never,
   for JOY_STAT while no acknowledge is left visible. */
int sio_read_is_pure(uint32_t phys);

#ifdef __cplusplus
}
#endif
