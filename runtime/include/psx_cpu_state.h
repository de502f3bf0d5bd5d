/* The guest CPU context handed to every translated function, the dispatch
   loop, the interpreter, overlay modules and BIOS modules. Separately
   compiled modules share this record, so field order and widths are fixed:
   never reorder, never insert. Plain C so modules in C can include it. */
#ifndef PSX_CPU_STATE_H
#define PSX_CPU_STATE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CPUState {
    uint32_t gpr[32];      /* r0..r31; r29 = sp, r31 = ra */
    uint32_t pc;           /* entry: resume point (0 = function entry); exit: next guest PC (0 = none) */
    uint32_t hi, lo;
    uint32_t cop0[32];     /* SR = cop0[12], Cause = cop0[13], EPC = cop0[14] */
    uint32_t gte_data[32];
    uint32_t gte_ctrl[32];

    /* guest memory accessors; installed as psx_read_word ... psx_write_byte */
    uint32_t (*read_word)(uint32_t address);
    void (*write_word)(uint32_t address, uint32_t value);
    uint16_t (*read_half)(uint32_t address);
    void (*write_half)(uint32_t address, uint16_t value);
    uint8_t (*read_byte)(uint32_t address);
    void (*write_byte)(uint32_t address, uint8_t value);

    uint64_t muldiv_ready_cycle; /* guest cycle when the last mult/div result is ready */
    uint64_t gte_ready_cycle;    /* guest cycle when the last GTE result is ready */

    uint8_t load_stall[33];      /* per-register load-delay step counters; [32] = no register */
    uint8_t load_stall_slot;     /* entry the next instruction step consumes */
    uint8_t last_load_reg;       /* register of the load committed at the previous step */
    uint8_t pending_load_reg;    /* load issued by the current instruction; 0x20 = none */
    uint32_t pending_load_delay; /* its delay, committed into load_stall at the next step */
} CPUState;

#define PSX_CPU_NO_LOAD_REG 0x20u

#define PSX_COP0_SR 12
#define PSX_COP0_CAUSE 13
#define PSX_COP0_EPC 14

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(offsetof(CPUState, pc) == 128, "CPUState layout");
static_assert(offsetof(CPUState, cop0) == 140, "CPUState layout");
static_assert(offsetof(CPUState, read_word) == 528, "CPUState layout");
static_assert(offsetof(CPUState, muldiv_ready_cycle) == 576, "CPUState layout");
static_assert(offsetof(CPUState, load_stall) == 592, "CPUState layout");
static_assert(offsetof(CPUState, pending_load_delay) == 628, "CPUState layout");
#endif

#endif /* PSX_CPU_STATE_H */
