/* The precision layer (PGXP): high-precision shadows beside every general
   register, geometry-coprocessor register, scratchpad word and RAM word, so
   that projected vertices reach the renderers with their sub-pixel
   fractions. A shadow is trusted only while its generation is current and
   its tag equals the native value read. Emulation thread only. Plain C. */
#ifndef PSX_DEVICES_PGXP_H
#define PSX_DEVICES_PGXP_H

#include <stdint.h>

#include "devices/gte/gte_hooks.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PGXP_X = 0x01,
    PGXP_Y = 0x02,
    PGXP_Z = 0x04,
    PGXP_PROJ = 0x08,
    PGXP_X_LOOSE = 0x10,
    PGXP_Y_LOOSE = 0x20,
    PGXP_UNCLAMPED = 0x40,
};

/* One shadow (36 bytes). x and y: the low and high signed halves as 16.16. */
typedef struct PGXPValue {
    int32_t x, y;
    uint16_t z, flags;
    uint32_t tag;
    uint32_t generation;
    float projection[4];
} PGXPValue;

/* The precise real value of a whole register (CPU mode). */
typedef struct PGXPScalar {
    double value;
    int32_t native;
    uint32_t generation;
} PGXPScalar;

/* ---- switches, enable, suppression, invalidation ---- */
void pgxp_set_enabled(int on);
uint32_t pgxp_enabled(void);
int pgxp_active(void);
void pgxp_set_cpu_mode(int on);
uint32_t pgxp_cpu_mode(void);
void pgxp_set_projection_tracking(int on);
int pgxp_projection_tracking(void);
void pgxp_set_tolerance(float pixels);
float pgxp_tolerance(void);
void pgxp_set_position_fallback(int on);
int pgxp_position_fallback(void);
void pgxp_set_preserve_projection(int on);
int pgxp_preserve_projection(void);
void pgxp_set_culling(int on);
int pgxp_culling(void);
void pgxp_mod_request(int enable, int cpu, int cull);
/* Out-pointers optional. */
int pgxp_mod_requested(int* cpu, int* cull);
int pgxp_mod_request_take(int* cpu, int* cull);
void pgxp_suppress_begin(void);
void pgxp_suppress_end(void);
void pgxp_invalidate_all(void);
void pgxp_invalidate_word(uint32_t address);
/* Bytes of the RAM shadow store (0 until the first enable allocates it). */
uint64_t pgxp_shadow_store_bytes(void);

/* ---- CPU hooks of the interpreter and overlay modules ---- */
void pgxp_cpu_load(CPUState* cpu, uint32_t instruction, uint32_t address, uint32_t value);
void pgxp_cpu_store(CPUState* cpu, uint32_t instruction, uint32_t address, uint32_t value);
void pgxp_cpu_alu(CPUState* cpu, uint32_t instruction, uint32_t result, uint32_t a, uint32_t b);
void pgxp_cpu_muldiv(CPUState* cpu, uint32_t instruction, uint32_t hi, uint32_t lo, uint32_t rs_value,
                     uint32_t rt_value);
void pgxp_cpu_cop2(CPUState* cpu, uint32_t instruction, uint32_t value, uint32_t address);

/* ---- geometry coprocessor results ---- */
void pgxp_gte_mvmva(const PGXPMvmva* m);
void pgxp_gte_op_end(uint32_t command);
/* 0 none, 1 precise, 2 precise but unclamped. */
int pgxp_project_precise(int64_t mac1, int64_t mac2, int64_t mac3, int32_t shift, int32_t ir1, int32_t ir2,
                         int32_t sz3, uint32_t h, int32_t ofx, int32_t ofy, int64_t scale_num, int64_t scale_den,
                         int32_t* out_x, int32_t* out_y);
int pgxp_ppp_accept(int32_t x, int32_t y, uint32_t sxy);
void pgxp_gte_push_sxy(int32_t x, int32_t y, uint32_t z, uint32_t sxy);
void pgxp_gte_mark_unclamped(uint32_t depth);
void pgxp_gte_set_projection(const float p[4]);
int pgxp_gte_nclip_precise(const uint32_t sxy[3], int64_t* out);
int pgxp_get_gte_sxy(uint32_t n, int32_t* x, int32_t* y);
int pgxp_get_gte_sxy_checked(uint32_t n, uint32_t native, int check, int32_t* x, int32_t* y);
int pgxp_get_gte_projection(uint32_t n, uint32_t native, float out[4]);
void pgxp_gte_reg_written(uint32_t reg, uint32_t value);
void pgxp_store_gte_reg(uint32_t address, uint32_t reg);
int pgxp_store_flagged_gte_sxy(uint32_t address, uint32_t reg, uint32_t native, uint32_t stored);

/* ---- precise vertex queries for the GPU ---- */
/* 0 native, 1 from the geometry-correction cache, 2 from the shadow; every
   out-pointer required. */
int pgxp_get_precise_vertex(uint32_t address, uint32_t word, int32_t gx, int32_t gy, int32_t* out_x,
                            int32_t* out_y, uint16_t* out_z);
int pgxp_probe_precise_vertex(uint32_t address, uint32_t word, int32_t gx, int32_t gy);
/* Out-pointers optional. 1 when a precise position with depth is known. */
int pgxp_load_precise_word(uint32_t address, uint32_t word, int32_t* x, int32_t* y, uint16_t* z);
int pgxp_load_projection(uint32_t address, uint32_t word, float out[4]);
float pgxp_get_unclamped_depth(uint32_t address, uint32_t word);

typedef struct PGXPWordMiss {
    uint64_t sequence;
    uint32_t addr, packet, shadow;
    uint8_t flags, live, reason; /* reason: 1 untracked, 2 mismatch, 3 partial, 4 no depth */
    uint8_t reserved;
} PGXPWordMiss;
uint64_t pgxp_word_miss_ring(const PGXPWordMiss** out, uint32_t* capacity);

/* ---- checkpoints, scopes, rings, statistics ---- */
typedef struct PGXPStats {
    uint64_t lookups, dataflow_hit, fallback_hit, native, value_mismatch, trunc_reject, tolerance_reject,
        depth_only, w_valid;
    uint64_t produced, swc2_stores, ppp_produced, ppp_window_fallback;
    uint64_t tri_precise, tri_mixed, tri_native, rect_bypass, rect_partial;
    uint64_t nclip_precise, nclip_disagree, nclip_corrected;
    uint64_t word_lookups, word_hit, word_untracked, word_mismatch, word_partial, word_no_z;
} PGXPStats;

typedef struct PGXPCapturedWord {
    uint32_t address, word, generation, live;
    int32_t x, y;
    uint16_t z, flags;
    float projection[4];
} PGXPCapturedWord;

typedef struct PGXPProjectiveScope {
    int32_t saved_enabled, saved_cpu_mode, open;
} PGXPProjectiveScope;

typedef struct PGXPStoreRecord {
    uint64_t sequence;
    uint32_t frame, pc, address, value;
    uint8_t op, reg, src_live, reserved;
    uint16_t src_flags, dst_flags;
    int32_t x, y;
} PGXPStoreRecord;

/* The GPU layer fills the content; PGXP stamps the sequence and the
   checkpoint byte. */
typedef struct PGXPTriangleRecord {
    uint64_t sequence;
    uint8_t checkpoint;
    uint8_t body[71];
} PGXPTriangleRecord;

void pgxp_checkpoint_begin(void);
void pgxp_checkpoint_rollback(void);
int pgxp_capture_word_shadow(uint32_t address, uint32_t word, PGXPCapturedWord* out);
int pgxp_restore_word_shadow(uint32_t address, uint32_t word, const PGXPCapturedWord* rec);
int pgxp_restore_relocated_word_shadow(uint32_t address, uint32_t word, const PGXPCapturedWord* rec);
int pgxp_projective_scope_begin(PGXPProjectiveScope* sc);
void pgxp_projective_scope_end(PGXPProjectiveScope* sc);
void pgxp_note_triangle(int precise_vertices);
void pgxp_note_triangle_detail(const PGXPTriangleRecord* rec);
void pgxp_note_rect_bypass(int all_four);
void pgxp_note_nclip(int disagree, int corrected);
void pgxp_get_stats(PGXPStats* out);
uint64_t pgxp_store_ring(const PGXPStoreRecord** out, uint32_t* capacity);
uint64_t pgxp_tri_ring(const PGXPTriangleRecord** out, uint32_t* capacity);
void pgxp_set_trace_sources(const uint32_t* pc, const int32_t* frame);
/* kind 0 word at guest address, 1 general register (HI 32, LO 33), 2 data register. */
int pgxp_debug_shadow(int kind, uint32_t index, int32_t* live, int32_t* tag, int32_t* flags, int32_t* x,
                      int32_t* y, int16_t* z);
void pgxp_test_seed_gte_sxy(uint32_t n, uint32_t tag, int32_t x, int32_t y, int32_t z, int live);
void pgxp_test_get_gte_sxy(uint32_t n, uint32_t* tag, int32_t* x, int32_t* y, int16_t* z, uint8_t* live);
uint32_t pgxp_test_generation(void);
void pgxp_test_set_generation(uint32_t gen);
uint32_t pgxp_test_suppress_depth(void);
int pgxp_test_active(void);

/* ---- session arming ---- */
typedef struct PGXPSessionSettings {
    int32_t geometry_correction, perspective_texturing, cpu_mode;
    float tolerance;
    int32_t position_fallback, tolerance_set, position_fallback_set, preserve_projection, mod_only, netplay;
} PGXPSessionSettings;

typedef struct PGXPSessionArm {
    int32_t geometry, texture, cpu_mode, culling;
} PGXPSessionArm;

/* Environment values are -1 unset, 0 or 1. */
typedef struct PGXPSessionReport {
    int32_t settings_geometry, settings_perspective, settings_cpu_mode;
    int32_t env_geometry, env_perspective, env_cpu_mode, env_culling;
    int32_t mod_request, mod_cpu, mod_culling, mod_only, netplay;
} PGXPSessionReport;

/* What PGXP asks of the GPU layer above it, installed by the GPU: deriving
   the enable from every user of the layer, and perspective-correct
   texturing. The neutral row (no GPU) derives the enable from the
   geometry-correction cache alone and has no texturing. Null resets. */
typedef struct PgxpGpuRow {
    void (*rederive_enable)(void);
    void (*texture_correction_set)(int on);
} PgxpGpuRow;
void pgxp_gpu_row_set(const PgxpGpuRow* row);
void pgxp_gpu_rederive_enable(void);

PGXPSessionArm* psx_pgxp_session_arm(PGXPSessionArm* out, const PGXPSessionSettings* settings,
                                     PGXPSessionReport* report);
void psx_pgxp_session_reset(void);

/* Installs the layer's rows in the core (bus word invalidation), the
   geometry coprocessor and the interpreter. */
void pgxp_install(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_DEVICES_PGXP_H */
