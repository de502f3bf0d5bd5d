// The precision layer's rows: the bus's word invalidation, the geometry
// coprocessor's precision row and the interpreter's hooks.
#include "core/device_rows.h"
#include "devices/gte/gte_hooks.h"
#include "devices/pgxp/pgxp_internal.h"
#include "core/cop2_hooks.h"

namespace {

// The row is constant, so it holds functions instead of switch values; a switch changed later is
// seen at the next call.
int active() { return pgxp::g_pgxp_active; }
int preserve() { return pgxp::s_preserve_projection; }
int tracking() { return pgxp::s_projection_tracking; }
int culling() { return pgxp::s_culling; }

}  // namespace

extern "C" void pgxp_install(void) {
    // The rows are static because only their addresses are handed over, and they must outlive this
    // call.
    static const PsxPrecisionRow bus = {pgxp_invalidate_word};
    psx_set_precision_row(&bus);
    // Entries are positional and must follow the order of the struct's fields.
    static const GtePrecisionRow gte = {
        active, preserve, tracking, culling, pgxp_gte_reg_written, pgxp_gte_op_end, pgxp_gte_mvmva,
        pgxp_project_precise, pgxp_ppp_accept, pgxp_gte_push_sxy, pgxp_gte_mark_unclamped,
        pgxp_gte_set_projection, pgxp_gte_nclip_precise, pgxp_note_nclip, pgxp_get_gte_sxy_checked,
        pgxp_get_gte_projection,
    };
    gte_precision_row_set(&gte);
    static const PsxPrecisionHooks cpu = {pgxp_cpu_alu, pgxp_cpu_muldiv, pgxp_cpu_load, pgxp_cpu_store,
                                          pgxp_cpu_cop2};
    psx_pgxp_hooks_set(&cpu);
    // Reapplies the current state once the hooks are set, bringing the interpreter's gate into
    // line with it.
    pgxp::set_active(pgxp::g_pgxp_active);
}
