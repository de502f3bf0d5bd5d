// Buffered descriptor writer (see fd_writer.h).
#include "diagnostics/fd_writer.h"

#include <cstdarg>
#include <cstring>

#include "diagnostics/diag_format.h"
#include "platform/psx_safe_io.h"

// Collects output in the caller's buffer and hands it to the descriptor when the buffer fills or
// is flushed. The failed flag is set by bad arguments, a failed write or an oversized piece, and
// stays set until the next open, so callers can check once at the flush.
void fd_writer_open(FdWriter *s, int fd, char *buffer, size_t capacity) {
    s->fd = fd;
    s->buf = buffer;
    s->cap = capacity;
    s->len = 0;
    s->failed = fd < 0 || !buffer || capacity < 2;
}

static void drain(FdWriter *s) {
    if (s->len && !s->failed && !psx_safe_write(s->fd, s->buf, s->len)) s->failed = 1;
    // The length is reset even after a failure, so the buffered bytes are dropped, not retried.
    s->len = 0;
}

void fd_writer_write(FdWriter *s, const void *data, size_t size) {
    if (s->failed) return;
    const char *p = static_cast<const char *>(data);
    while (size > 0 && !s->failed) {
        // Emptying a full buffer first guarantees room, so each pass copies at least one byte.
        if (s->len == s->cap) drain(s);
        const size_t room = s->cap - s->len;
        const size_t n = size < room ? size : room;
        std::memcpy(s->buf + s->len, p, n);
        s->len += n;
        p += n;
        size -= n;
    }
}

void fd_writer_puts(FdWriter *s, const char *text) {
    if (text) fd_writer_write(s, text, std::strlen(text));
}

void fd_writer_printf(FdWriter *s, const char *fmt, ...) {
    if (s->failed) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        va_list ap;
        va_start(ap, fmt);
        const int n = diag_vformat(s->buf + s->len, s->cap - s->len, fmt, ap);
        va_end(ap);
        // The piece must be strictly shorter than the room: with 6 bytes left, 5 characters fit
        // but 6 cause a drain and a second try. A rejected piece is not added to len, so the drain
        // does not write it.
        if (n >= 0 && static_cast<size_t>(n) < s->cap - s->len) {
            s->len += static_cast<size_t>(n);
            return;
        }
        drain(s);  // then once more into the empty buffer
        if (s->failed) return;
    }
    s->failed = 1;
}

int fd_writer_flush(FdWriter *s) {
    drain(s);
    return !s->failed;
}
