// The session's VRAM hooks and draw observation, which the GPU layer calls
// through its texture row while a session is configured.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void gpu_hd_textures_set_vram(uint16_t* vram);
/* Points the hooks at another VRAM copy; nothing else. */
void gpu_hd_textures_bind_vram(uint16_t* vram);
void gpu_hd_textures_reset_tracking(void);
void gpu_hd_textures_invalidate(int x, int y, int w, int h);
void gpu_hd_textures_begin_upload(int x, int y, int w, int h);
void gpu_hd_textures_track_upload(int x, int y, int w, int h);
void gpu_hd_textures_begin_copy(int sx, int sy, int dx, int dy, int w, int h);
void gpu_hd_textures_end_copy(void);
/* After a save state restored VRAM: tracking starts again from the recent
   uploads whose VRAM still holds a CRC-named replacement's texture. */
void gpu_hd_textures_restage(void);
/* box: {left, top, right, bottom} texels, inclusive, before the window. */
void gpu_hd_textures_observe_draw(uint32_t texpage, int32_t clut_x, int32_t clut_y, const int32_t box[4],
                                  int32_t window, int32_t semi);
void gpu_hd_textures_set_dump_enabled(int enable);
/* Set while render passes re-run guest code: no dumps are offered. */
void gpu_hd_textures_suppress_dumps(int flag);

#ifdef __cplusplus
}
#endif
