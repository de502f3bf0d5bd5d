/* The drive's live state as the diagnostics record it: the drive fills it
   in, the DMA capture keeps one per CD-ROM transfer. Here, below both, so
   the core needs no device header. Plain C. */
#ifndef PSX_CORE_CDROM_DEBUG_STATE_H
#define PSX_CORE_CDROM_DEBUG_STATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The live drive state. */
typedef struct CdromDebugState {
    uint64_t trace_seq;
    uint8_t index_reg, stat_reg, request_reg, irq_enable, irq_flag, mode_reg;
    uint8_t seek_min, seek_sec, seek_sect;
    uint8_t pending_cmd, queued_cmd, queued_valid, queued_param_count;
    int32_t disc_ready;
    int32_t param_count, response_read, response_count;
    int32_t fifo_consumed, fifo_unread, fifo_size;
    int32_t reading, read_min, read_sec, read_sect;
    uint8_t read_cmd, filter_file, filter_channel, cd_muted;
    int32_t read_delay;
    int32_t irq_present_cycles; /* until the response reaches the interrupt controller */
    int32_t pending_armed;
    int32_t pending_cycles;
    int32_t pending_scheduled;
    int32_t speed_divisor;
    int32_t i_stat;
    int32_t last_sector_lba, last_sector_size, last_sector_frame;
    uint8_t last_sector_mode, last_sector_have_raw;
    uint64_t int1_pended, int1_lost, ring_starved, ring_dropped;
    uint64_t accel_waits, accel_wait_cycles;
    uint8_t pending_dataready;
    uint8_t reserved[31];
} CdromDebugState;

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_CDROM_DEBUG_STATE_H */
