// The lock-step access trace shared by the hooks, the shadow interface and
// the two checkers (not for other units).
#pragma once
#include <stdint.h>

struct LsEntry {
    uint8_t write;
    uint8_t size;
    uint32_t address;
    uint32_t value;
};

constexpr uint32_t kLsTraceCap = 65536;
extern LsEntry s_ls_trace[kLsTraceCap];
extern uint32_t s_ls_trace_n;
extern uint32_t s_ls_trace_idx;
extern int s_ls_overflow;
extern int s_ls_replay_done;
extern uint32_t s_ls_cur_pc;

// Empties the trace and forgets overflow, exhaustion and the mismatch.
void ls_trace_clear();

// First mismatch of a replay: kind 1 read address, 2 write address, 3 write value.
extern int s_ls_mismatch;
extern uint32_t s_ls_m_kind, s_ls_m_pc, s_ls_m_addr, s_ls_m_exp, s_ls_m_act;

// An interrupt taken while a function check is armed (g_ls_func_active,
// lockstep.h) is noted.
extern int s_lsf_saw_irq;
// A block is being recorded by the block checker.
extern int s_ls_prev_valid;
