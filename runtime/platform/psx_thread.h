// Properties of the calling host thread: its name as debuggers and process
// listings show it, and a scheduling priority below that of the emulation
// thread for background work (image decoders).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Names the calling thread; longer names are cut to what the OS keeps
// (15 bytes on Linux). 1 on success.
int psx_thread_set_name(const char* name);
// Moves the calling thread below normal priority. 1 on success, 0 when the
// OS refused (the thread keeps running at its priority).
int psx_thread_lower_priority(void);
// The calling thread's priority as the OS counts it (on POSIX its nice
// value: higher is lower priority).
int psx_thread_priority(void);

#ifdef __cplusplus
}
#endif
