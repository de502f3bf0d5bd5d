// The host look: the picture and audio choices mods may request as host
// enhancements (CRT screen kind and scanlines, smoothing, texture and
// movie filters, enhanced SPU audio, rewind), worked out from the title's
// own look at every session start and applied live when the mods' wishes
// change. Emulation thread.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void session_host_look(void);
// The mod runtime's live applier; enhanced audio and rewind stay as the
// session started.
void host_look_apply_live(void);

// Strength kept only within 0..1 (else the stored one is used).
void psx_video_set_scanlines(int on, float strength);
int psx_video_get_scanlines(float* strength);

#ifdef __cplusplus
}
#endif
