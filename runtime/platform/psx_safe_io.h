// Calls that stay usable inside a signal handler or after heap damage: raw
// file descriptors on paths relative to the working folder, reads of host
// memory that may not be mapped, the thread id and the wall clock. Nothing
// here allocates, locks or touches stdio.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Creates (or truncates) `name` for writing and locks it until it is
// closed; the descriptor, or -1.
int psx_safe_create(const char* name);
// "<target>.<process id>.tmp" into out (a temporary no other process
// writes); 1 when it fits.
int psx_safe_temp_name(char* out, size_t size, const char* target);
// Writes all `size` bytes (retrying short writes); 1 on success.
int psx_safe_write(int fd, const void* data, size_t size);
// Closes fd (after flushing it to disk when `durable`) and moves
// `temporary` over `target`; on any failure removes `temporary`. 1 when
// `target` now holds the new text.
int psx_safe_commit(int fd, const char* temporary, const char* target, int durable);
// Closes fd and removes `temporary` (a write that failed).
void psx_safe_discard(int fd, const char* temporary);

// Copies up to `size` bytes of this process's memory at `address` into
// dst without faulting; the number of bytes copied (short at the first
// unreadable page).
size_t psx_safe_read_memory(uint64_t address, void* dst, size_t size);

// This process's id.
long psx_safe_process_id(void);
// The calling thread's kernel id.
unsigned long psx_safe_thread_id(void);
// Seconds since the epoch (wall clock).
int64_t psx_safe_wall_seconds(void);
// Sleeps the calling thread (any context).
void psx_safe_sleep_ms(uint32_t ms);

#ifdef __cplusplus
}
#endif
