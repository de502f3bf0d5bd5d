// Guest TTY ring and line printer. Lines are printed with control and
// non-ASCII bytes escaped as \xHH, so guest output cannot drive the host
// terminal; every printable byte, a backslash included, prints as itself.
#include "core/guest_tty.h"

#include <stdio.h>

namespace {

constexpr size_t kRing = 65536;
constexpr uint32_t kLineMax = 256;

char s_guest_tty_ring[kRing];
uint64_t s_guest_tty_total;
char s_guest_tty_line[kLineMax + 1];
uint32_t s_guest_tty_line_len;

void print_line() {
    // Worst case every byte becomes "\xHH".
    char out[kLineMax * 4 + 1];
    size_t n = 0;
    for (uint32_t i = 0; i < s_guest_tty_line_len; ++i) {
        const unsigned char c = (unsigned char)s_guest_tty_line[i];
        if (c >= 0x20 && c < 0x7F) {
            out[n++] = (char)c;
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out[n++] = '\\';
            out[n++] = 'x';
            out[n++] = hex[c >> 4];
            out[n++] = hex[c & 15];
        }
    }
    out[n] = 0;
    fprintf(stderr, "tty: %s\n", out);
    s_guest_tty_line_len = 0;
}

}  // namespace

extern "C" {

void psx_guest_tty_putchar(int ch) {
    const char c = (char)ch;
    s_guest_tty_ring[s_guest_tty_total % kRing] = c;
    ++s_guest_tty_total;
    if (c == '\n') {
        print_line();
        return;
    }
    if (s_guest_tty_line_len == kLineMax) {
        print_line();
        if (c == '\r') return;
    }
    if (c == '\r') return;
    s_guest_tty_line[s_guest_tty_line_len++] = c;
    s_guest_tty_line[s_guest_tty_line_len] = 0;
}

size_t psx_guest_tty_snapshot(char* buffer, size_t size, uint64_t* total) {
    if (total) *total = s_guest_tty_total;
    size_t n = size < kRing ? size : kRing;
    if ((uint64_t)n > s_guest_tty_total) n = (size_t)s_guest_tty_total;
    if (!buffer) return n;
    const uint64_t first = s_guest_tty_total - n;
    for (size_t i = 0; i < n; ++i) buffer[i] = s_guest_tty_ring[(first + i) % kRing];
    return n;
}

void psx_guest_tty_reset(void) {
    s_guest_tty_total = 0;
    s_guest_tty_line_len = 0;
}

}  // extern "C"
