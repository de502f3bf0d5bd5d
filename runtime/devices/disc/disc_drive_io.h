/* The CD-ROM drive's view of the mounted disc: plain functions over an opaque
   handle to a disc image reader, with the mod runtime's appended extents,
   appended audio tracks and sector patches put in front of the image and
   every image read timed into the host span ring. A null handle is a drive
   without a disc: one track, every LBA and count 0, every read failing. */
#ifndef PSX_DISC_DRIVE_IO_H
#define PSX_DISC_DRIVE_IO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IsoDisc IsoDisc;

IsoDisc* iso_open(const char* path);
void iso_close(IsoDisc* handle);
int iso_read_sector(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len);
int iso_read_raw_sector(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len);
/* The same for a caller that does not use the 276 ECC bytes: they may read as
   zeros where the image left them out (a compressed CHD), which spares
   rebuilding them. */
int iso_read_raw_sector_no_ecc(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len);
uint32_t iso_sector_count(IsoDisc* handle);
int iso_track_count(IsoDisc* handle);
uint32_t iso_track_start_lba(IsoDisc* handle, int32_t track);
uint32_t iso_track_pregap_lba(IsoDisc* handle, int32_t track);
int iso_track_is_audio(IsoDisc* handle, int32_t track);

/* CD audio playback: the mod runtime's audio tracks when it appends any. */
int iso_cdda_track_count(IsoDisc* handle);
uint32_t iso_cdda_track_start_lba(IsoDisc* handle, int32_t track);
uint32_t iso_cdda_track_pregap_lba(IsoDisc* handle, int32_t track);
int iso_cdda_track_is_audio(IsoDisc* handle, int32_t track);
uint32_t iso_cdda_sector_count(IsoDisc* handle);
int iso_read_cdda_sector(IsoDisc* handle, int32_t lba, void* out, uint32_t out_len);

/* What the mod runtime answers for the disc. The mod runtime sits above the
   devices, so it installs its row at start-up; until then (and after a reset)
   the neutral row answers "no mod plan". The row must outlive its use. */
typedef struct IsoModRow {
    uint32_t (*disc_extent_start)(void);
    uint32_t (*disc_sector_count)(uint32_t stock_count);
    int (*read_disc_extent)(uint32_t lba, int raw, void* out, uint32_t out_len);
    void (*patch_disc_sector)(uint32_t lba, int raw, void* data, uint32_t len);
    int (*cdda_track_count)(void);
    uint32_t (*cdda_track_start)(int track);
    int (*read_cdda_sector)(uint32_t lba, void* out, uint32_t out_len, uint32_t* image_lba);
} IsoModRow;
void iso_set_mod_row(const IsoModRow* row); /* null: the neutral row */
void iso_reset_mod_row(void);

/* The host span ring of the diagnostics; neutral: nothing is recorded. */
typedef struct IsoSpanRow {
    uint64_t (*span_begin)(void);
    void (*span_end)(uint16_t kind, uint64_t start_us, uint32_t value);
} IsoSpanRow;
void iso_set_span_row(const IsoSpanRow* row); /* null: the neutral row */
void iso_reset_span_row(void);

/* Span kind of a disc read. */
#define ISO_SPAN_KIND_DISC_READ 16

#ifdef __cplusplus
}
#endif

#endif
