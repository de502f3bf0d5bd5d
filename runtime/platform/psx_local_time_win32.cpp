// Local time on Win32: the CRT's localtime_s on a 64-bit time_t.
#include "platform/psx_local_time.h"

#include <time.h>

extern "C" int psx_local_time(int64_t unix_seconds, PsxLocalTime* out)
{
    if (!out) return 0;
    const __time64_t t = __time64_t(unix_seconds);
    struct tm tm;
    if (_localtime64_s(&tm, &t) != 0) return 0;
    *out = PsxLocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return 1;
}
