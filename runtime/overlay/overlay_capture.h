// Overlay capture: when snapshots of interpreted code are taken (once per
// VBlank when enough new code ran, before DMA overwrites executed code, at
// shut-down and on request) and the two low-priority writer threads that
// commit them; the private copies of every DMA block for region checksums.
// Emulation thread unless said otherwise.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Before DMA overwrites [address, address + bytes): snapshots executed code
// pages in the range first (nothing while capture is off or inactive).
void overlay_capture_before_dma(uint32_t address, uint32_t bytes);
// After DMA wrote the range: code may have been loaded there.
void overlay_capture_on_dma(uint32_t address, uint32_t bytes, const void* host_bytes);

// The capture path; empty or null gives "overlay_captures.json". 0 (with a
// message) when longer than 767 bytes. Starts the preserve writer.
int32_t overlay_capture_set_path(const char* path);
// Capture path "<dir>/overlay_captures.json" (dir null: ".").
void overlay_capture_set_out_dir(const char* dir);
void overlay_capture_init(const char* dir);
void overlay_capture_set_enabled(int32_t on);
void overlay_autocapture_set_enabled(int32_t on);
// Resets the capture history: on or off, the folder of immutable copies
// (null or empty: none) and the game identifier.
void overlay_capture_configure_history(int32_t enabled, const char* history_dir, const char* game);

// Once per VBlank from the frame loop.
void overlay_autocapture_tick(void);
// Shut-down or inspection capture of every executed page, from live RAM.
void overlay_capture_write_json(void);
// Shut-down, after autocompile stopped: the periodic writer first, then the
// held job and the preserve writer's queue.
void overlay_autocapture_shutdown(void);
void overlay_capture_wait_pending(void);

int32_t overlay_capture_count(void);
// CRC-32 of a zero-filled buffer of size bytes with every DMA block that
// starts inside [address, address + size) copied in at its offset.
uint32_t overlay_capture_get_region_crc(uint32_t address, uint32_t size);

// Status for the inspection server and the performance snapshot.
void overlay_autocapture_get_status(int32_t* enabled, uint32_t* triggers, uint64_t* last_dispatch_delta);
uint64_t overlay_autocapture_last_insns_delta(void);
void overlay_autocapture_get_futility(uint32_t* backoff, uint32_t* futile);
uint64_t overlay_autocapture_ms_since_sample(void);
void overlay_autocapture_get_gates(int32_t* active, int32_t* write_state, int32_t* job_present,
                                   uint32_t* job_attempts, uint64_t* provider_sig_pending,
                                   uint32_t* provider_attempts);
// The gate that ended the last tick: 0 "none" ... 6 "interval".
int32_t overlay_autocapture_last_gate(void);
const char* overlay_autocapture_gate_name(int32_t gate);

// Test hooks: a millisecond clock in place of the host's (null: the host's
// again), and a full reset (threads joined, tables freed, switches off).
void overlay_capture_set_clock(uint64_t (*ms)(void));
void overlay_capture_test_reset(void);

#ifdef __cplusplus
}
#endif
