// Texture banks of the OpenGL back end: whole 16-bit texture images a mod
// supplies, sampled by textured draws in place of VRAM while one is
// selected (the GPU core selects through GpuGlBankHooks). The images come
// from the mod runtime, which sits above the GPU, through a row it
// installs; neutral: no bank has pixels.
#pragma once
#include <stdint.h>

typedef struct GlBankSource {
    // the bank's pixels (w x h 16-bit VRAM words), 0 when it has none
    int (*pixels)(uint32_t bank, const uint16_t** px, int* w, int* h);
    // netplay is on and its profile needs banks even under dual raster
    int (*netplay_requires_banks)(void);
} GlBankSource;
void gl_set_bank_source(const GlBankSource* row);

int gl_renderer_texture_banks_supported(void);
// 1 when selected (or cleared by a bank id whose low 16 bits are 0), 0
// when refused.
int gl_renderer_select_texture_bank(uint32_t bank);
int gl_renderer_select_texture_bank_live_clut(uint32_t bank);

// The selected bank's texture (0: VRAM) and whether its palette is live.
unsigned gl_selected_bank_tex(void);
int gl_selected_bank_live_clut(void);
// Forgets every bank texture (the context that held them is gone).
void gl_banks_reset(void);
// The GPU core's row: installed with the context, withdrawn with it.
void gl_banks_install(int on);
