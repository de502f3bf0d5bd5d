/* The controller port's record in the machine state: port registers, pad
   exchange, card transfer with both saved slot transfers, byte timing, and
   the rumble, JogCon, analog-lock and mouse state. A fixed little-endian
   record of 593 bytes; the older, shorter forms (565, 561, 557, 541 bytes)
   are still read with defaults for what they lack. A record is outside
   input when it is restored: every field is checked before anything is
   applied, so a refused record leaves the machine as it was. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIO_SNAPSHOT_BYTES 593u

uint32_t sio_snapshot_bytes(void);
/* Writes the record; `buffer` holds sio_snapshot_bytes() bytes. */
void sio_snapshot_write(uint8_t* buffer);
/* True when the size is one of the accepted lengths and every field holds a
   value the port can run from (card slot 0 or 1, data indices inside the
   128-byte transfer, pad types 0..4). */
int sio_snapshot_validate(const uint8_t* data, size_t size);
/* 1 when restored; 0 when refused, and then nothing changed. */
int sio_snapshot_read(const uint8_t* data, size_t size);
/* End offsets of the sections netplay digests hash one by one: registers,
   pad header, card, timing, the rest. */
void sio_snapshot_section_ends(uint32_t out[5]);

#ifdef __cplusplus
}
#endif
