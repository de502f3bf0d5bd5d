// The texture-replacement session: one process-wide object created from a
// pack folder, owning a reader of each pack format and the replacements and
// dump switches. While a session is configured its row of GPU texture hooks
// is installed; without one the GPU layer keeps its neutral row (and its
// fast paths).
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Creates or replaces the session: 1, or 0 with a message in error. An
   empty folder with both switches off ends the session. */
int gpu_hd_textures_configure(const char* folder, int replacements, int dump, char* error, size_t error_size);
/* Configure again from the current session's folder and switches. */
int gpu_hd_textures_reload(char* error, size_t error_size);
void gpu_hd_textures_shutdown(void);

int gpu_hd_textures_replacements_enabled(void);
int gpu_hd_textures_dump_enabled(void);
/* A session with replacements or dumping on. */
int gpu_hd_textures_active(void);

/* Bumped after every successful configure and by every shutdown; the high
   half of every image key. */
uint64_t gpu_hd_textures_generation(void);

/* Installs the save-slot residency members of the state row. */
void textures_install(void);

#ifdef __cplusplus
}
#endif
