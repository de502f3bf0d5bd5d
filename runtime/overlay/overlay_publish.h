// Publication of compiled overlays: a module the compile command announces
// is checked to lie inside the overlay cache and mapped on the publish
// thread, then registered on the emulation thread at the next frame.
#pragma once
#include <stddef.h>
#include <stdint.h>

#define OVERLAY_PUBLISH_PATH_MAX 768

// A mapped module waiting for its registration.
typedef struct overlay_prepared_dll {
    void* handle;
    char path[OVERLAY_PUBLISH_PATH_MAX]; // canonical
} overlay_prepared_dll;

#ifdef __cplusplus
extern "C" {
#endif

// Publish thread: the mapped module, or null (with a loader message when
// the path is refused).
overlay_prepared_dll* overlay_loader_prepare_published(const char* announced_path);
// Emulation thread: the load result (> 0 when candidates were registered),
// 0 when the module was not loaded. Always consumes the record.
int32_t overlay_loader_commit_published(overlay_prepared_dll* prepared);
void overlay_loader_discard_prepared(overlay_prepared_dll* prepared);

// The resolved path of an existing file or folder; 1 when it fits out.
int overlay_path_canonicalize(const char* path, char* out, size_t out_size);
// 1 when the canonical path lies under the canonical root: the root without
// trailing separators is a prefix (ignoring case, "/" and "\" alike)
// followed by a separator; an empty root accepts paths starting with one.
int overlay_path_under_root(const char* root, const char* path);
// Forgets the canonical cache root (the loader initialises again).
void overlay_publish_forget_root(void);

#ifdef __cplusplus
}
#endif
