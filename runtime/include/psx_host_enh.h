/* The host enhancement requests: what the built-in enhancement plug-ins ask
   of the session (CRT look, image filtering, enhanced audio, rewind, internal
   resolution), the parsers of their option texts, the host's live appliers,
   and the internal-resolution request of native mod code. The host resets
   the record before a session's activation and reads it after; -1 in a
   value field means "keep the host's own setting". */
#ifndef PSX_HOST_ENH_H
#define PSX_HOST_ENH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostEnhancementRequests {
    int32_t crt_requested;
    int32_t crt_screen_kind; /* 1 crt, 2 composite, 3 trinitron */
    int32_t crt_scanlines;   /* 1 on, 0 off */
    int32_t crt_strength;    /* percent 1..100 */
    int32_t image_requested;
    int32_t image_smoothing;      /* 1 smooth, 0 sharp */
    int32_t image_texture_filter; /* 0 nearest, 1 bilinear, 3 xbr */
    int32_t image_fmv_filter;     /* 0 nearest, 1 bilinear, 2 sharp, 3 bicubic */
    int32_t audio_requested;
    int32_t rewind_requested;
    int32_t rewind_depth;
    int32_t rewind_interval;
    int32_t resolution_requested;
    int32_t resolution_lines; /* 0 no change, -1 display, -2 automatic */
} HostEnhancementRequests;

void psx_host_enh_reset(void);
void psx_host_enh_request_crt(int screen_kind, int scanlines, int strength);
void psx_host_enh_request_image(int smoothing, int texture_filter, int fmv_filter);
void psx_host_enh_request_audio(void);
void psx_host_enh_request_rewind(int depth, int interval);
void psx_host_enh_request_resolution(int lines);
void psx_host_enh_requests(HostEnhancementRequests* out);
void psx_host_enh_set_live_applier(void (*applier)(void));
int psx_host_enh_apply_live(void);
void psx_host_enh_set_resolution_applier(int (*applier)(int lines));
int psx_host_enh_apply_resolution_live(int lines);

int psx_host_enh_parse_screen_kind(const char* text);
int psx_host_enh_parse_tristate(const char* text);
int psx_host_enh_parse_strength(const char* text);
int psx_host_enh_parse_smoothing(const char* text);
int psx_host_enh_parse_texture_filter(const char* text);
int psx_host_enh_parse_fmv_filter(const char* text);
int psx_host_enh_parse_rewind_depth(const char* text);
int psx_host_enh_parse_rewind_interval(const char* text);
int psx_host_enh_parse_internal_resolution(const char* text);

int psx_mod_set_internal_resolution(uint32_t lines);
uint32_t psx_mod_internal_resolution_request(void);
void psx_mod_internal_resolution_reset(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_HOST_ENH_H */
