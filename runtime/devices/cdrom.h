// CD-ROM controller register interface (0x1F801800-0x1F801803), its clock
// hooks and the DMA channel 3 services. With no disc mechanism behind it the
// drive answers as idle: empty FIFOs, no interrupts.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t cdrom_read(uint32_t address);
void cdrom_write(uint32_t address, uint32_t value);
uint32_t cdrom_cycles_to_irq(uint32_t i_mask);
void cdrom_advance(uint32_t cycles);
int cdrom_load_in_progress(void);
uint32_t cdrom_dma_sector_word_count(void);
int cdrom_dma_ready(void);
uint32_t cdrom_dma_read(void);
int32_t cdrom_get_setloc_lba(void);

typedef struct CdromDebugSnapshot {
    uint8_t index;
    uint8_t status;
    uint8_t irq_enable;
    uint8_t irq_flags;
    uint8_t request;
    uint8_t reading;
    uint8_t pad[2];
    int32_t setloc_lba;
} CdromDebugSnapshot;
void cdrom_debug_snapshot(CdromDebugSnapshot* record);

#ifdef __cplusplus
}
#endif
