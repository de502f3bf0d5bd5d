// What the drive records for diagnosis and how the inspection server, the
// frame loop's post-load probe and the DMA capture read it: the trace of
// every register access and drive event, the command and sector histories,
// the per-sector timing records with their statistics, the read bursts and
// a record of the live drive state. Rings are indexed by a running sequence
// number masked to their size; recording never allocates and never changes
// what the drive does. Emulation thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "core/cdrom_debug_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CDROM_TRACE_RING_SIZE 65536u
#define CDROM_COMMAND_HISTORY_SIZE 8192u
#define CDROM_SECTOR_HISTORY_SIZE 8192u
#define CDROM_SECTOR_HISTORY_BYTES 128u
#define CDROM_TIMING_RING_SIZE 4096u
#define CDROM_BURST_RING_SIZE 128u

typedef struct CdromTraceRecord {
    uint64_t seq;
    uint32_t address;
    uint32_t value;
    uint32_t func;          /* current guest function */
    uint32_t last_store_pc; /* last guest store */
    uint32_t frame;
    uint32_t i_stat;
    uint8_t kind; /* a character: 'R', 'W', 'C', ... */
    uint8_t extra;
    uint8_t index_reg, stat_reg, irq_enable, irq_flag;
    uint8_t param_count, response_read, response_count;
    uint8_t fifo_unread;
    uint8_t request_reg, mode_reg;
    uint8_t pending_cmd, pending_armed;
    uint8_t reading;
    uint8_t read_cmd;
    uint32_t fifo_consumed;
    uint32_t fifo_size;
    uint32_t pending_cycles; /* until the second response is due; 0 when not armed */
    int32_t read_delay;
} CdromTraceRecord;

typedef struct CdromCommandRecord {
    uint64_t seq;
    uint64_t cycle;
    uint32_t frame;
    uint32_t func;
    uint32_t last_store_pc;
    uint32_t i_stat;
    uint8_t kind; /* 'C' executed, 'Q' queued */
    uint8_t cmd;
    uint8_t param_count;
    uint8_t params[16];
    uint8_t stat_reg, request_reg, irq_enable, irq_flag, mode_reg;
    uint8_t seek_min, seek_sec, seek_sect;
    uint8_t read_min, read_sec, read_sect, read_cmd;
    uint8_t reading, pending_cmd, pending_armed, queued_cmd, queued_valid;
    uint8_t response_count;
    uint8_t response[16];
} CdromCommandRecord;

typedef struct CdromSectorRecord {
    uint64_t seq;
    int32_t lba;
    int32_t size;
    uint32_t frame;
    uint8_t mode_reg;
    uint8_t have_raw;
    uint8_t raw_mode, file, channel, submode, coding;
    uint8_t delivered;
    uint8_t played_xa;
    uint16_t captured;
    uint8_t bytes[CDROM_SECTOR_HISTORY_BYTES];
} CdromSectorRecord;

/* Timing record flags. */
#define CDROM_TIMING_DATA 0x01u
#define CDROM_TIMING_DMA_REFILL 0x02u
#define CDROM_TIMING_HELD 0x04u
#define CDROM_TIMING_LOST 0x08u
#define CDROM_TIMING_ARMED 0x10u
#define CDROM_TIMING_EXPOSED 0x20u

typedef struct CdromTimingRecord {
    uint64_t seq;
    uint64_t scheduled; /* next-due cycle, or the actual cycle when none was set */
    uint64_t actual;
    uint64_t armed;   /* data-ready interrupt armed */
    uint64_t exposed; /* raised at the interrupt controller */
    uint32_t frame;
    int32_t lba;
    uint8_t flags;
} CdromTimingRecord;

typedef struct CdromBurst {
    uint32_t first_frame, last_frame;
    uint64_t first_tick, last_tick; /* host milliseconds */
    uint32_t sectors, rate, divisor;
} CdromBurst;

/* The live drive state: CdromDebugState, in core/cdrom_debug_state.h (the
   DMA capture records it too). */

typedef struct CdromLastSectorInfo {
    int32_t fifo_unread, fifo_consumed, fifo_size;
    int32_t lba, size, frame;
    uint8_t mode, have_raw;
} CdromLastSectorInfo;

/* Each stores the ring's base through `out` (when given) and returns the
   ring's sequence: records ever written. */
uint64_t cdrom_debug_get_trace(const CdromTraceRecord** out);
uint64_t cdrom_debug_get_command_history(const CdromCommandRecord** out);
uint64_t cdrom_debug_get_sector_history(const CdromSectorRecord** out);
void cdrom_debug_clear_trace(void);
void cdrom_debug_clear_command_history(void);
void cdrom_debug_clear_sector_history(void);

/* Fills `out` and returns it; null for null. */
CdromDebugState* cdrom_debug_snapshot(CdromDebugState* out);
/* Copies up to len bytes of the last sector from pos; returns bytes copied. */
uint32_t cdrom_debug_copy_last_sector(uint32_t pos, uint32_t len, void* dst, CdromLastSectorInfo* info);

/* Timing statistics over the records opened since the last reset. */
void cdrom_timing_reset(void);
uint64_t cdrom_timing_total(void);
/* 1 and the record when it is still in the ring; else 0. */
int cdrom_timing_record(uint64_t seq, CdromTimingRecord* out);
/* JSON members without the braces, snprintf semantics. */
int cdrom_timing_stats_json(char* buffer, size_t size);
int cdrom_warm_route_stats_json(char* buffer, size_t size);

/* Interrupt overwrites: a response interrupt replacing one the guest had not
   acknowledged yet (count, the first and the last seen). */
extern uint64_t g_cd_overwrite_count;
extern uint32_t g_cd_overwrite_first_prev, g_cd_overwrite_first_new, g_cd_overwrite_first_frame;
extern uint32_t g_cd_overwrite_last_prev, g_cd_overwrite_last_new, g_cd_overwrite_last_frame;

/* Up to n bursts, newest first (at most 128); returns the number copied. */
int cdrom_get_bursts(CdromBurst* out, int n);
uint64_t cdrom_get_burst_total(void);
uint64_t cdrom_get_dataready_fires(void);

#ifdef __cplusplus
}
#endif
