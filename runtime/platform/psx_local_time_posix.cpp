// Local time on POSIX: localtime_r, which is safe beside other threads.
#include "platform/psx_local_time.h"

#include <time.h>

extern "C" int psx_local_time(int64_t unix_seconds, PsxLocalTime* out)
{
    if (!out) return 0;
    const time_t t = time_t(unix_seconds);
    if (int64_t(t) != unix_seconds) return 0;
    struct tm tm;
    if (!localtime_r(&t, &tm)) return 0;
    *out = PsxLocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return 1;
}
