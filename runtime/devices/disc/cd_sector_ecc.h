// CD-ROM sector error correction: the P and Q parity (Reed-Solomon product
// code over GF(2^8)) of a raw 2352-byte sector, computed over bytes 12 to
// 2247. A Mode 2 sector (mode byte 15 is 2) has its four header bytes taken
// as zero, as Form 1 parity requires.
#pragma once
#include <stdint.h>

#define CD_SECTOR_SYNC_BYTES 12u
#define CD_SECTOR_ECC_P_OFFSET 2076u
#define CD_SECTOR_ECC_Q_OFFSET 2248u

extern const uint8_t cd_sector_sync[CD_SECTOR_SYNC_BYTES];

// Writes the 172 P-parity bytes at 2076 and the 104 Q-parity bytes at 2248.
void cd_sector_ecc_generate(uint8_t* sector);
