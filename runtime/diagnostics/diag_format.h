// Text formatting for the report writers that must work inside signal
// handlers and after heap damage: a bounded printf of the common integer
// and text conversions (no floating point, no locale, no allocation), and
// the UTC time stamp. The printf rules are those of snprintf, except that
// %p prints 16 upper-case hex digits without a prefix (the reports write
// "0x%p" where they want one).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Like vsnprintf: at most size - 1 characters and a terminating zero go to
// out (nothing when size is 0); returns the length the whole text has.
// Supports flags '-' and '0', width and precision (also '*'), the length
// modifiers hh h l ll z j, and d i u x X o c s p %.
int diag_vformat(char *out, size_t size, const char *fmt, va_list ap);
int diag_format(char *out, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// "%Y-%m-%dT%H:%M:%SZ" for epoch seconds, in UTC; 0 (and an empty out)
// when size is below 21 or the year does not have four digits.
int diag_format_utc(char *out, size_t size, int64_t epoch);
