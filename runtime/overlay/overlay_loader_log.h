// The overlay loader's last message: every loader message replaces the one
// before it in a 256-byte buffer that the inspection interface reads.
// Nothing is printed.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_LOADER_MSG_SIZE 256

void loader_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last message, "" before the first.
const char* overlay_loader_last_msg(void);

#ifdef __cplusplus
}
#endif
