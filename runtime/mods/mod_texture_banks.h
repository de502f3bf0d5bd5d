/* Texture banks: 16-bit images a mod defines under 16-bit ids, which the
   OpenGL renderer samples in place of VRAM for mod texture packets built
   in arenas of the mod GPU-DMA memory. A defined bank never changes.
   Emulation thread only. Plain C. */
#ifndef PSX_MODS_TEXTURE_BANKS_H
#define PSX_MODS_TEXTURE_BANKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PsxModTextureBankResolver)(uint16_t bank);

int psx_mod_define_texture_bank(uint32_t id, uint32_t width, uint32_t height, const uint16_t* texels);
void psx_mod_set_texture_bank_resolver(PsxModTextureBankResolver resolver);
int psx_mod_set_texture_bank_batching(int on);
uint32_t psx_mod_alloc_texture_packet_memory(uint32_t length, uint32_t alignment);

const uint16_t* mod_texture_bank_pixels(uint32_t id, uint32_t* width, uint32_t* height);
int mod_texture_bank_batchable(uint32_t id, int excluded, uint32_t mode);
int mod_texture_packet_bank(uint32_t address, const uint32_t* words, int count);
int mod_texture_packet_precision(uint32_t address, float weights[3], float positions[6]);

/* Gives the GPU the packet questions and the OpenGL renderer the banks' pixels. */
void mod_texture_banks_install(void);

#ifdef __cplusplus
}
#endif

#endif
