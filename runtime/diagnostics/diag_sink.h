// A buffered writer over a raw file descriptor, usable inside signal
// handlers: the caller supplies a static buffer, every write goes through
// write(2), and a failed write is remembered rather than reported at once.
#pragma once

#include <cstddef>

struct DiagSink {
    int fd;
    char *buf;
    size_t cap, len;
    int failed;
};

void diag_sink_open(DiagSink *s, int fd, char *buffer, size_t capacity);
void diag_sink_write(DiagSink *s, const void *data, size_t size);
void diag_sink_puts(DiagSink *s, const char *text);
// One formatted piece (diag_format rules); a piece larger than the whole
// buffer marks the sink failed.
void diag_sink_printf(DiagSink *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes out what is buffered; 1 when nothing failed since the open.
int diag_sink_flush(DiagSink *s);
