// Precision shadows of guest memory words: the bus marks a word's shadow
// stale before every store a DMA transfer or host writer makes.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void pgxp_invalidate_word(uint32_t address);
// Installs the shadows' row in the core.
void pgxp_memory_install(void);

#ifdef __cplusplus
}
#endif
