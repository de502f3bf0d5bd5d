// A buffered writer over a raw file descriptor, usable inside signal
// handlers: the caller supplies a static buffer, every write goes through
// write(2), and a failed write is remembered rather than reported at once.
#pragma once

#include <cstddef>

struct FdWriter {
    int fd;
    char *buf;
    size_t cap, len;
    int failed;
};

void fd_writer_open(FdWriter *s, int fd, char *buffer, size_t capacity);
void fd_writer_write(FdWriter *s, const void *data, size_t size);
void fd_writer_puts(FdWriter *s, const char *text);
// One formatted piece (diag_format rules); a piece larger than the whole
// buffer marks the writer failed.
void fd_writer_printf(FdWriter *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes out what is buffered; 1 when nothing failed since the open.
int fd_writer_flush(FdWriter *s);
