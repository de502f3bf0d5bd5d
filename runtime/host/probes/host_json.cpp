// JSON text helpers of the host's inspection-server producers.
#include "host/probes/host_json.h"

#include <stdarg.h>
#include <stdio.h>

// Builds JSON text: one function escapes a string's body, the other appends formatted text at a
// running offset, so calls can be chained on one buffer.
std::string host_json_escape(const char* text)
{
    std::string out;
    if (!text) return out;
    // Read as unsigned, so UTF-8 bytes from 0x80 up are not mistaken for control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char u[8];
                snprintf(u, sizeof u, "\\u%04x", c);
                out += u;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

void host_json_append(char* buffer, size_t size, size_t* used, const char* format, ...)
{
    if (!buffer || size == 0 || !used || *used >= size) return;
    va_list ap;
    va_start(ap, format);
    // n is the full length wanted, not what fitted: 100 characters into 20 free bytes write 19,
    // and *used grows by 19.
    const int n = vsnprintf(buffer + *used, size - *used, format, ap);
    va_end(ap);
    if (n < 0) {
        buffer[*used] = 0;
        return;
    }
    *used += size_t(n) < size - *used ? size_t(n) : size - *used - 1;
}
