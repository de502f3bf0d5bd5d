// State shared by the interrupt controller's units (interrupts*.cpp): the
// controller's record, its constants and the few helpers more than one unit
// uses. Emulation thread only.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_memory.h"
#include "core/clock_rows.h"
#include "core/interrupts.h"

// Delivery counters that only the controller's units touch.
extern "C" {
extern uint64_t g_nestgate_depth;
extern uint64_t g_nestgate_rfepend;
extern uint64_t g_nestgate_escreason;
extern uint64_t g_nestgate_iec;
extern uint64_t g_exc_exits_total;
extern uint64_t g_exc_cycles_total;
}

namespace irq_internal {

constexpr uint32_t kIrqLines = 0x7FFu;
constexpr uint32_t kSrIEc = 0x1u;
constexpr uint32_t kSrIM2 = 0x400u;
constexpr uint32_t kSrBEV = 0x400000u;
constexpr uint32_t kCauseIP2 = 0x400u;
constexpr uint32_t kSpuSampleCycles = 768;
constexpr uint64_t kNoCycle = ~0ull;

// The controller's own state; interrupts_init resets it by assigning a
// fresh record.
struct IrqState {
    uint32_t cycles_since_vblank{};
    uint32_t last_sio_seq_seen{};
    uint64_t last_sio_progress_cycle{};
    uint32_t dispatch_count{};

    int32_t exception_nest_depth{};
    uint64_t exception_entries_total{};
    uint64_t exception_reentry_blocks{};
    uint64_t post_exception_cooldown_until{};

    uint32_t s_compiled_interrupt_resume_pc{};

    uint32_t s_defer_switch_from{};
    uint32_t s_defer_switch_target{};

    uint32_t s_snapshot_host_call_depth{};

    uint64_t total_checks{};
    uint64_t s_irq_path_fast_sr{};
    uint64_t s_irq_path_eval{};
    uint64_t s_need_defer{};
    uint64_t s_need_irq{};
    uint64_t s_skip_none{};
    uint64_t s_skip_sr{};
    uint64_t s_skip_cooldown{};
    uint64_t s_skip_nested{};
    uint32_t s_last_refusal{}; // kind of the last refusal event, 0 after a delivery

    CPUState* s_exc_ctx{}; // CPU state of the delivery in progress

    uint32_t g_exception_real_epc{};
    uint64_t g_exc_setjmp_epoch{};

    // SPU sample event counters
    uint64_t g_spu_sample_deadline_queries{};
    uint64_t g_spu_sample_mode_rejects{};
    uint64_t g_spu_sample_pump_null_rejects{};
    uint64_t g_spu_sample_ctrl_rejects{};
    uint64_t g_spu_sample_enabled_queries{};
    uint32_t g_spu_sample_last_query_phase{};
    uint32_t g_spu_sample_last_query_delta{};
    uint64_t g_spu_sample_service_checks{};
    uint64_t g_spu_sample_enabled_services{};
    uint32_t g_spu_sample_last_service_phase{};
    uint64_t g_spu_sample_raw_boundaries{};
    uint64_t g_spu_sample_deferred_mismatches{};
    uint64_t g_spu_sample_service_pumps{};
};
extern IrqState irq;

inline uint32_t pending_lines() { return i_stat & i_mask & kIrqLines; }

// interrupts.cpp
extern uint32_t* s_cause_ptr; // installed from outside, kept across resets

// interrupts_events.cpp
extern const PsxClockRow kVblankClockRow;
extern const PsxClockRow kSpuSampleClockRow;
// Remembers when the serial exchange last moved (a card exchange holds VBlank).
void note_sio_progress();

} // namespace irq_internal
