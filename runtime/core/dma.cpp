// DMA controller: registers (grown in following commits).
#include "core/dma.h"

int32_t g_dma_exec_depth;
int32_t g_dma_cur_ch = -1;
uint32_t g_dma_cur_madr;
uint32_t g_dma_cur_bcr;
uint32_t g_dma_initiator_pc;
uint32_t s_dma_ch_initiator_pc[7];
uint64_t g_io_openbus_reads;
uint64_t g_io_openbus_writes;

void dma_init(void) {}
uint32_t dma_read(uint32_t) { return 0; }
void dma_write(uint32_t, uint32_t) {}
void dma_write_masked(uint32_t, uint32_t, uint32_t) {}
void dma_advance(uint32_t) {}
uint32_t dma_cycles_to_internal_event(void) { return 0xFFFFFFFFu; }
uint32_t dma_cycles_to_irq(uint32_t) { return 0xFFFFFFFFu; }
uint32_t dma_cycles_to_deliverable_irq(uint32_t) { return 0xFFFFFFFFu; }
uint32_t dma_get_dicr(void) { return 0; }
uint32_t dma_get_dpcr(void) { return 0x07654321u; }
int dma_gpu_linked_list_active(void) { return 0; }
int dma_cdrom_transfer_active(void) { return 0; }
int dma_host_cdrom_write(uint32_t, const void*, uint32_t, int32_t) { return 0; }
uint32_t cd_dma_log_get_total(void) { return 0; }
void cd_dma_log_get_entry(uint32_t, int32_t* lba, uint32_t*, uint32_t*) { if (lba) *lba = -1; }
size_t dma_snapshot_bytes(void) { return 253; }
void dma_snapshot_write(uint8_t*) {}
int dma_snapshot_read(const uint8_t*, size_t) { return 0; }
