// DMA controller: channels 0-6, DPCR/DICR, transfer timing, IRQ 3, snapshot.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void dma_init(void);
/* The controller's clock row (dma_init installs it too). */
void dma_install(void);

uint32_t dma_read(uint32_t address);
void dma_write(uint32_t address, uint32_t value);
void dma_write_masked(uint32_t address, uint32_t value, uint32_t byte_mask);

// Advance asynchronous transfers and delayed completions (clock only).
void dma_advance(uint32_t cycles);
uint32_t dma_cycles_to_internal_event(void);
uint32_t dma_cycles_to_irq(uint32_t irq_mask);
uint32_t dma_cycles_to_deliverable_irq(uint32_t irq_mask);

uint32_t dma_get_dicr(void);
uint32_t dma_get_dpcr(void);
int dma_gpu_linked_list_active(void);
/* 1 at start: the GPU list walk and block transfers hand the GPU runs of
   words (a held walk a node per service); 0: word by word, the walk one
   step per service, with the same result (the reference). */
void dma_gpu_set_runs(int on);
int dma_cdrom_transfer_active(void);

// Host-side RAM write that looks like a CD-ROM DMA; 1 on success, 0 refused.
int dma_host_cdrom_write(uint32_t address, const void* data, uint32_t length, int32_t lba);

uint32_t cd_dma_log_get_total(void);
void cd_dma_log_get_entry(uint32_t index, int32_t* lba, uint32_t* address, uint32_t* bytes);

size_t dma_snapshot_bytes(void);
void dma_snapshot_write(uint8_t* buffer);
/* 1 when dma_snapshot_read would accept the record; changes nothing. */
int dma_snapshot_validate(const uint8_t* buffer, size_t size);
/* 1 when restored; 0 when refused, and then nothing changed. */
int dma_snapshot_read(const uint8_t* buffer, size_t size);

// Execution markers read by the memory bus and diagnostics.
extern int32_t g_dma_exec_depth;
extern int32_t g_dma_cur_ch;
extern uint32_t g_dma_cur_madr;
extern uint32_t g_dma_cur_bcr;
extern uint32_t g_dma_initiator_pc;

extern uint64_t g_io_openbus_reads;
extern uint64_t g_io_openbus_writes;

#ifdef __cplusplus
}
#endif
