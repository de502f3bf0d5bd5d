// The guest's console output: every character in a 64 KiB ring, complete
// lines printed on standard error as "tty: <line>".
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_guest_tty_putchar(int ch);
/* Copies the last min(size, 65536, total) characters in order; a null
   buffer only returns that count. total (optional) gets the running total. */
size_t psx_guest_tty_snapshot(char* buffer, size_t size, uint64_t* total);
void psx_guest_tty_reset(void);

#ifdef __cplusplus
}
#endif
