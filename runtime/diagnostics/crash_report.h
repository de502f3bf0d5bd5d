// The last-run report ("psx_last_run_report.json") and what the crash
// handlers, the fatal halt and the freeze watchdog share with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/psx_crash_signals.h"

// Writes the report for reason. fault: the fault record inside a fault
// handler, else null. in_signal: skip the sub-reports that are not safe
// inside a signal handler. Reports from other threads wait for one in
// progress (up to 2 s); a report asked for while the same thread is
// writing one is skipped.
void crash_report_write(const char *reason, const PsxFaultInfo *fault, int in_signal);

// Copies text for a JSON string: double quote and backslash get a
// backslash; control characters are dropped, or turned into blanks with
// blank_controls. At most cap - 1 bytes and a terminating zero; an escape
// that would not fit ends the copy.
size_t diag_escape_text(char *out, size_t cap, const char *in, int blank_controls);

// "<revision>[-dirty] (<compile date> <time>)".
const char *crash_build_id(void);

extern "C" {
// Reads guest memory for the reports without side effects: the scratchpad
// (its 1024 bytes from 0x1F800000) or main RAM; nothing for other areas.
// The number of bytes copied.
uint32_t crash_peek_guest(uint32_t addr, void *dst, uint32_t len);
}
