/* Culling questions about the last NCLIP results, asked at the guest's
   culling branches by the widescreen branch hook and overlay modules, and
   the NCLIP statistics for the inspection server. Emulation thread only.
   Plain C. */
#ifndef PSX_DEVICES_GTE_NCLIP_H
#define PSX_DEVICES_GTE_NCLIP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GteNclipFuncRow {
    uint32_t key; /* last traced store PC (1 for 0); 0 = free row */
    uint32_t total, disagreements, saturated, frame;
} GteNclipFuncRow;

typedef struct GteNclipSiteRow {
    uint32_t site; /* 0 = free row */
    uint32_t total, changed, unresolved, frame;
} GteNclipSiteRow;

/* Sign (-1, 0, 1) to use for a native NCLIP result at a culling branch. */
int32_t gte_nclip_exact_sign(int32_t native, uint32_t site);
/* 1 when a native zero may be treated as front-facing. */
int gte_nclip_zero_positive(int32_t native, uint32_t site);
/* 1 and the precise sign of the last (previous) NCLIP when it lies at a
   widened horizontal edge. */
int gte_nclip_native_wide_sign(int32_t native, int32_t* sign);
int gte_nclip_native_wide_previous_sign(int32_t native, int32_t* sign);

int gte_nclip_exact_set_enabled(int on);
int gte_nclip_exact_enabled(void);

/* Each pointer optional. */
void gte_nclip_precise_stats(uint64_t* hits, uint64_t* fallbacks, uint64_t* disagreements);
/* Used rows in table order, at most n. */
int32_t gte_nclip_func_stats(GteNclipFuncRow* out, int32_t n);
int32_t gte_nclip_site_stats(GteNclipSiteRow* out, int32_t n);
/* Clears both tables and their dropped counts (not the precise counters). */
void gte_nclip_stats_reset(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_DEVICES_GTE_NCLIP_H */
