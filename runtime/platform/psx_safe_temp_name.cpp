// The crash writers' temporary names, for both sides of psx_safe_io: no
// allocation, and only the process id asked of the system.
#include "platform/psx_process.h"
#include "platform/psx_safe_io.h"

extern "C" {

int psx_safe_temp_name(char* out, size_t size, const char* target)
{
    if (!out || !target)
        return 0;
    char digits[24];
    int nd = 0;
    unsigned long pid = static_cast<unsigned long>(psx_process_id());
    do {
        digits[nd++] = char('0' + pid % 10);
        pid /= 10;
    } while (pid);
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < size)
            out[n] = c;
        n++;
    };
    for (const char* p = target; *p; p++)
        put(*p);
    put('.');
    while (nd > 0)
        put(digits[--nd]);
    for (const char* p = ".tmp"; *p; p++)
        put(*p);
    if (size)
        out[n < size ? n : size - 1] = 0;
    return n < size;
}

} // extern "C"
