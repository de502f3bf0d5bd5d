// Screenshots of the presented picture: any thread (the inspection server)
// asks for the next present to be written to a PNG file and watches a
// completion counter; the presenter that owns the frame takes the request
// at its next present, writes the file and reports the outcome. Requested
// paths are relative to the screenshots folder and may not leave it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/psx_sdl_video.h"

#ifdef __cplusplus
extern "C" {
#endif

// Longest request path, terminator included; longer ones are refused.
#define PRESENT_SHOT_PATH_MAX 512

// 1 accepted, 0 refused: a null, empty, too long, absolute or ".."
// path, a headless run (the hidden OpenGL context presents, and is
// accepted), or the Vulkan renderer (no read-back). A second request
// before the first is taken replaces it.
int present_shot_request(const char* path);
int psx_video_telemetry_capture(const char* path);
// 1 and the pending path in buf; 0 when none is pending. A path that does
// not fit in buf is not cut: the request completes as failed.
int present_shot_take(char* buf, size_t size);
// Stores the outcome of the taken request and counts it complete.
int present_shot_done(int ok);
uint32_t present_shot_seq(void);
int present_shot_ok(void);

// The folder requests are confined to; "<program folder>/screenshots"
// until set. Null or empty restores that default.
void present_shot_set_folder(const char* folder);
// 1 when the request path stays inside the folder; else 0 with a reason.
int present_shot_path_allowed(const char* path, char* err, size_t err_size);
// Writes rows packed RGB pixels as a PNG at the request path inside the
// folder (created when missing), through a temporary and a rename.
int present_shot_write_png(const char* path, int w, int h, const uint8_t* rgb, char* err, size_t err_size);

// The software path's capture: takes a pending request, reads the
// renderer's whole target and writes it. Does nothing when none waits.
void software_present_capture(PsxSdlRenderer* renderer);

#ifdef __cplusplus
}
#endif
