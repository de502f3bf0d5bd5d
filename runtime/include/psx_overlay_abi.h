/* The contract between the runtime and an overlay module (a shared object
   the overlay compile command builds from guest code loaded at run time):
   the ABI number, the exports the loader looks up and the 54-slot callback
   table through which module code reaches the runtime. Plain C: overlay
   modules and BIOS modules compile against this header. */
#ifndef PSX_OVERLAY_ABI_H
#define PSX_OVERLAY_ABI_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What overlay_abi must answer. */
#define PSX_OVERLAY_ABI 34u
#define PSX_OVERLAY_CALLBACK_SLOTS 54

/* Slots of the callback table. Function slots hold the runtime function
   itself, with the signature translated code calls it by; the variable
   slots hold addresses; slot 7 is always null. */
enum {
    OVERLAY_CB_DISPATCH_CALL_PROBED = 0,
    OVERLAY_CB_CI_WRAPPER = 1,
    OVERLAY_CB_CI_AT_WRAPPER = 2,
    OVERLAY_CB_CPU_CHARGE = 3,
    OVERLAY_CB_GTE_EXECUTE = 4,
    OVERLAY_CB_SYSCALL = 5,
    OVERLAY_CB_UNKNOWN_DISPATCH = 6,
    OVERLAY_CB_NONE = 7,
    OVERLAY_CB_RESTORE_STATE_ESCAPE = 8,
    OVERLAY_CB_CALL_BAIL = 9,     /* uint32_t* */
    OVERLAY_CB_BAIL_FIRST = 10,   /* uint64_t* */
    OVERLAY_CB_BAIL_RESOLVED = 11, /* uint64_t* */
    OVERLAY_CB_WS_BACKDROP_X = 12,
    OVERLAY_CB_WS_X_MARGIN = 13,
    OVERLAY_CB_WS_SPRITE_TAG = 14,
    OVERLAY_CB_WS_BACKDROP_VALUE = 15,
    OVERLAY_CB_NATIVE_BAD_ENTRY = 16,
    OVERLAY_CB_CYC_LOAD_WORD_SLOW = 17,
    OVERLAY_CB_CYC_LOAD_HALF_SLOW = 18,
    OVERLAY_CB_CYC_LOAD_BYTE = 19,
    OVERLAY_CB_CYC_LWC2_READ = 20,
    OVERLAY_CB_ICACHE_FETCH = 21,
    OVERLAY_CB_MULDIV_SET = 22,
    OVERLAY_CB_MULDIV_STALL = 23,
    OVERLAY_CB_MULT_LATENCY_S = 24,
    OVERLAY_CB_MULT_LATENCY_U = 25,
    OVERLAY_CB_GTE_STALL = 26,
    OVERLAY_CB_GTE_READ = 27,
    OVERLAY_CB_SLICE_BLOCK = 28,
    OVERLAY_CB_GTE_READ_DATA = 29,
    OVERLAY_CB_GTE_READ_CTRL = 30,
    OVERLAY_CB_GTE_WRITE_DATA = 31,
    OVERLAY_CB_GTE_WRITE_CTRL = 32,
    OVERLAY_CB_RFE_MARK_ESCAPE = 33,
    OVERLAY_CB_WS_PLAYER_X_BOUND = 34,
    OVERLAY_CB_GTE_PRECISION_STORE = 35,
    OVERLAY_CB_WS_DEPTH_BOUND = 36,
    OVERLAY_CB_WS_PLANE_NX = 37,
    OVERLAY_CB_WS_XCLIP_BOUND = 38,
    OVERLAY_CB_WS_CULL_KEEP_RESULT = 39,
    OVERLAY_CB_WS_ASPECT_CONE_RESULT = 40,
    OVERLAY_CB_WS_ANGLE_WIDEN = 41,
    OVERLAY_CB_GAME_TEXT_NATIVE_OK = 42,
    OVERLAY_CB_PGXP_HOOKS = 43, /* const overlay_pgxp_hooks* */
    OVERLAY_CB_WS_SCREEN_X_BOUND = 44,
    OVERLAY_CB_MOD_FUNCTION_ENTRY = 45,
    OVERLAY_CB_LAST_STORE_PC = 46, /* uint32_t* */
    OVERLAY_CB_WS_MASKED_REJECT = 47,
    OVERLAY_CB_WS_NCLIP_BRANCH = 48,
    OVERLAY_CB_WS_CULL_SCALE = 49,
    OVERLAY_CB_GTE_NCLIP_EXACT_SIGN = 50,
    OVERLAY_CB_MOD_INSTRUCTION = 51,
    OVERLAY_CB_MOD_MEMORY_ADDRESS = 52,
    OVERLAY_CB_MOD_IMMEDIATE_SELECT = 53,
};

typedef struct overlay_callback_table {
    void* slot[PSX_OVERLAY_CALLBACK_SLOTS];
} overlay_callback_table;

/* Slot 43: the five precision hooks, in this order. */
typedef struct overlay_pgxp_hooks {
    void (*load)(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value);
    void (*store)(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value);
    void (*alu)(CPUState* cpu, uint32_t word, uint32_t result, uint32_t a, uint32_t b);
    void (*muldiv)(CPUState* cpu, uint32_t word, uint32_t hi, uint32_t lo, uint32_t rs_value, uint32_t rt_value);
    void (*cop2)(CPUState* cpu, uint32_t word, uint32_t value, uint32_t address);
} overlay_pgxp_hooks;

/* Exports of a module. Translated functions are "func_%08X" (entry address
   as the manifest writes it, segment bits included) of type psx_game_fn. */
typedef uint32_t (*overlay_abi_fn)(void);
typedef uint64_t (*overlay_pair_id_fn)(void);
typedef void (*overlay_init_fn)(const overlay_callback_table* table);
typedef void (*overlay_flush_fn)(void);
typedef void (*overlay_function_fn)(CPUState* cpu);

#ifdef __cplusplus
}
#endif

#endif /* PSX_OVERLAY_ABI_H */
