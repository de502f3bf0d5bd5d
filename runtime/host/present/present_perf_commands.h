// The inspection server's "frame_perf" command over the OpenGL renderer's
// per-frame cost aggregates.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void handle_frame_perf(int id, const char* request);

#ifdef __cplusplus
}
#endif
