// HD movie-frame replacement: while the console shows a full-motion video,
// the presenter offers each picture here; a small luminance signature of it
// is matched against the signatures of the HD movie packs on disk ("fmv_hd"
// beside the executable, or PSX_FMV_HD_DIR), and the matching JPEG or PNG
// frame, decoded ahead on background threads, is handed back as RGBA.
// Emulation is never touched: without a match the console's picture stands.
// Calls come from the presenting thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the frame loop knows about the moment of a present. */
typedef struct FmvHdTimeline {
    uint64_t guest_cycle;       /* psx_cycle_count */
    uint64_t presented_frames;  /* host presented-frame counter */
    uint64_t epoch;             /* bumped by every save-state or rewind load */
    uint64_t stream_generation; /* cdrom_get_stream_generation */
    int32_t stream_lba;         /* cdrom_get_stream_start_lba */
    int32_t delivered_lba;      /* cdrom_get_delivered_lba */
    uint32_t decode_serial;     /* mdec_get_decode_count */
} FmvHdTimeline;

/* An HD frame: RGBA8, rows packed, top row first. Valid until the next
   lookup or shut-down. */
typedef struct FmvHdFrame {
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    uint64_t serial; /* changes whenever a different frame is copied in */
} FmvHdFrame;

/* 1 when `out` holds an HD frame to show instead of the picture. `pixels`
   are 32-bit words (blue bits 0-7, green 8-15, red 16-23), `stride` pixels a
   row (1..16384), `height` rows (1..16384); `active_width` below 1 or at
   least `stride` means `stride`. The first call loads the packs. */
int gpu_fmv_hd_lookup(const uint32_t* pixels, int stride, int height, int active_width,
                      const FmvHdTimeline* timeline, FmvHdFrame* out);
/* Forgets the match, so the next lookup searches afresh. */
void gpu_fmv_hd_reset_tracking(void);
/* Stops the decoders and frees everything; a later lookup loads again. */
void gpu_fmv_hd_shutdown(void);
/* Fills each non-null counter. */
void gpu_fmv_hd_stats(uint64_t* hd_frames, uint64_t* queries, uint64_t* misses);
/* JSON members (no braces) for the inspection server; returns what the
   formatted print returns. */
int gpu_fmv_hd_debug_json(char* buf, size_t size);

#ifdef __cplusplus
}
#endif
