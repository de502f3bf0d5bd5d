/* Guest services of the native mod interface: finishing a CD read from
   bytes a mod holds, calling guest functions (charged or not), RAM writes
   as the host or as a CD-ROM DMA, sound samples and private voices, sound
   RAM uploads and VRAM image uploads. Each refuses (0) inside a
   host-output scope, except the private-voice query. Plain C. */
#ifndef PSX_MODS_GUEST_SERVICES_H
#define PSX_MODS_GUEST_SERVICES_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

int psx_mod_resident_cd_read(uint32_t address, const void* bytes, uint32_t lba, uint32_t count);
int psx_mod_resident_cd_sector(uint32_t lba, const void* bytes);
uint32_t psx_mod_call_guest(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0, uint32_t a1,
                            uint32_t a2, uint32_t a3);
uint32_t psx_mod_call_guest_uncharged(CPUState* cpu, uint32_t target, uint32_t return_address, uint32_t a0,
                                      uint32_t a1, uint32_t a2, uint32_t a3, uint64_t limit, int* overrun);
uint32_t psx_mod_call_guest_uncharged_counted(CPUState* cpu, uint32_t target, uint32_t return_address,
                                              uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint64_t limit,
                                              int* overrun, uint64_t* cycles);
int psx_mod_dma_write_ram(uint32_t address, const void* bytes, uint32_t length, int32_t lba);
int psx_mod_host_write_ram(uint32_t address, const void* bytes, uint32_t length);
int psx_mod_spu_sample_bank(uint32_t bank, const void* bytes, uint32_t length);
int psx_mod_spu_bind_voice_bank(uint32_t voice, uint32_t bank);
int psx_mod_spu_private_voice_play(uint32_t voice, uint32_t bank, const uint16_t* registers, uint32_t mode);
void psx_mod_spu_private_voice_stop(uint32_t mask);
int psx_mod_spu_private_voice_volume(uint32_t voice, int16_t left, int16_t right);
uint32_t psx_mod_spu_private_voice_active(void);
int psx_mod_spu_upload(uint32_t spu_address, uint32_t address, uint32_t bytes, int stop);
int psx_mod_psyq_load_image(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t address);

#ifdef __cplusplus
}
#endif

#endif
