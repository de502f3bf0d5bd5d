// Calendar time in the user's time zone, for dates shown to the player.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxLocalTime {
    int32_t year;  // e.g. 2026
    int32_t month; // 1..12
    int32_t day;   // 1..31
    int32_t hour, minute, second;
} PsxLocalTime;

// Seconds since 1970-01-01 UTC to local time; 0 when the system cannot
// convert them (out is then left as it was).
int psx_local_time(int64_t unix_seconds, PsxLocalTime* out);

#ifdef __cplusplus
}
#endif
