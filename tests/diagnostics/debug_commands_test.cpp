// The command index as the program installs it: every table the areas
// register, together with the diagnostics' own, holds each name once, each
// name finds its own row's handler, and every name is one of the server's
// command set. A name no table holds finds nothing ("unknown command").
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <set>
#include <string>

#include "diagnostics/debug_commands.h"
#include "host/startup/psx_runtime.h"

namespace {

// The server's whole command set.
const char *const kCommandSet[] = {
    "ping", "frame", "record_frame", "record_frame_dump", "record_reads_dump", "synth_recurse",
    "snapshot_status", "pause", "continue", "step", "run_to_frame", "history", "get_frame", "frame_range",
    "frame_timeseries", "first_failure", "read_frame_ram", "set_snapshot", "get_snapshots", "quit",
    "screenshot", "screenshot_file", "screenshot_hires", "present_shot", "present_shot_seq", "host_osd_shot",
    "dump_buffer", "wide_full", "screenshot_wide_hires", "wide_shot", "phase_profile", "phase_hot",
    "gcp_ring", "host_profile", "host_span_ring", "host_launch_timings", "perf", "capture_mark",
    "capture_freeze", "dirty_break_range", "dirty_break_clear", "dirty_break_state", "get_registers",
    "read_ram", "dump_ram", "write_ram", "mem_words", "watch", "unwatch", "wtrace_arm", "wtrace_disarm",
    "wtrace_disarm_all", "wtrace_reset", "wtrace_ranges", "wtrace_dump", "wtrace_stats", "wtrace_all_dump",
    "wtrace_all_stats", "wtrace_all_reset", "wtrace_trans_dump", "wtrace_trans_stats", "wtrace_trans_reset",
    "wtrace_range", "wtrace_add", "wtrace_del", "wtrace_clear", "d44_ring", "mmio_dump", "mmio_clear",
    "rtrace_dump", "rtrace_clear", "rtrace_arm", "rtrace_ranges", "rtrace_stats", "xprobe", "xprobe_arm",
    "xprobe_watch", "probe_trace", "probe_clear", "cyc_watch", "cyc_watch_dump", "cyc_watch_clear",
    "pc_probe_arm", "pc_probe_dump", "pc_probe_clear", "s3_smear_watch", "callret_watch", "ra_load_watch",
    "stack_profile", "call_focus_dump", "call_focus_stats", "call_focus_reset", "freeze_check",
    "dirty_insn_gate", "insn_freeze", "insn_freeze_status", "insn_freeze_target", "insn_freeze_snapshot",
    "wtrace_boot_dump", "wtrace_boot_summary", "wtrace_boot_stats", "wtrace_boot_reset", "sreg_trace_dump",
    "sreg_trace_find", "sreg_trace_stats", "sreg_trace_clear", "ce_profile", "fntrace_arm",
    "fntrace_arm_clear", "fntrace_armed", "fntrace_clear", "fntrace_dump", "fn_filter", "fn_disable",
    "fn_clear", "fn_stats", "fn_entry_dump", "fn_entry_tail", "fn_exit_dump", "unknown_dispatch_log",
    "dispatch_stats", "segment_misses", "dispatch_check", "dispatch_tail", "data_shards", "lockstep",
    "lockstep_func", "overlay_dump", "overlay_loader_status", "overlay_candidates", "overlay_static_entries",
    "overlay_native_ring", "overlay_irq_suppress_on", "overlay_irq_suppress_off", "overlay_irq_ratelimit",
    "overlay_native_event_granularity", "overlay_diff_on", "overlay_diff_off", "overlay_shadow_dump",
    "overlay_shadow_detail", "overlay_fp_dump", "overlay_native_on", "overlay_native_off",
    "overlay_native_block", "overlay_cps_probe", "overlay_capture_dump", "autocompile_status",
    "autocompile_run", "overlay_rescan", "idle_skip", "kernel_bless", "tqz8_freshfix", "func_override",
    "batch_sites", "dirty_ram_stats", "dirty_ram_unsupported", "dirty_block_log", "dirty_flow_log",
    "dirty_insn_log", "dirty_insn_dump_file", "dirty_block_dump_file", "vsync_query_hle", "bioscall_dump",
    "guest_tty_dump", "bios_info", "hle_dump", "a0_history", "c0_history", "irq_state", "vblank_rate",
    "cycles_to_next_event", "timers_state", "restore_trace", "restore_trace_window", "restore_trace_clear",
    "thread_trace", "thread_trace_clear", "thread_ctx_ring", "evcb_snapshot", "evcb_walk_dump",
    "evcb_walk_stats", "imask_trace", "irqctx_ring", "irq_exc_stats", "starv_ring", "parity_dump",
    "parity_ctl", "devtrace_dump", "devtrace_ctl", "event_ring_dump", "event_ring_tail", "event_ring_clear",
    "gpu_state", "vram_peek", "gpu_timeline", "sp_ring", "disp_ring", "gp1_dump", "gpu_opcodes",
    "gpu_ring_stats", "gpu_frame_dump", "capture_quads", "get_quads", "render_thread", "frame_gen",
    "display_aspect", "window_size", "video_info", "video_set", "display_timing", "dynres", "dynres_force",
    "dynres_check", "vk_perf", "hd_uploads", "scanline", "gl_coh_ring", "gl_present_ring", "post_aa",
    "post_shader", "fmv_chroma", "texture_lod", "accurate_blending", "texture_filter", "bloom", "dithering",
    "gl_ws_ablate", "gl_interp", "gl_wide_fast", "gl_texwin_batch", "gl_fbo_peek", "gl_vram_diff",
    "hd_textures", "ws_aspect_cone_site", "ws_margin", "ws_hud_mode", "ws_tag_stats", "ws_aspect", "ws_nw",
    "ws_backdrop_ring", "ws_ui_groups", "ws_backdrop_margin", "ws_backdrop_stretch", "ws_dbg_stretch",
    "ws_far_threshold", "ws_dome", "ws_dome_probe", "ws_census", "geom_correction", "pgxp", "pgxp_tri_ring",
    "pgxp_store_ring", "pgxp_shadow", "pgxp_miss_ring", "nclip_stats", "gte_state", "gte_ring_dump",
    "gte_intpl_dump", "gte_frame_stats", "gte_latch_dump", "render_pass_stats", "openxr_stats",
    "openxr_views", "openxr_control", "openxr_input", "openxr_hands", "stereo_stats", "stereo_dump",
    "render_pass_dump", "render_pass_refuse", "latency", "frame_fingerprint", "frame_wall_ring",
    "present_image_ring_stats", "present_image_ring_get", "present_ring", "frame_perf", "frame_trace",
    "display_ring_get", "display_ring_aux", "display_ring_stats", "debug_key", "host_pause", "host_key",
    "host_button", "menu_host", "host_mouse", "set_input", "press", "pad_status", "clear_input",
    "input_route_clear", "input_route_append", "input_route_start", "input_route_stop", "input_route_status",
    "turbo", "turbo_state", "runtime_menu", "warm_cd_route", "resident_status", "resident_events",
    "cdrom_state", "cdrom_sector_dump", "cdrom_sector_history", "cdrom_sector_history_clear",
    "cdrom_command_history", "cdrom_command_history_clear", "cdrom_trace_dump", "cdrom_trace_clear",
    "dma_cdrom_history", "cdrom_timing_dump", "cd_read_log", "disc_tray_log", "disc_select", "cd_reinsert",
    "cdrom_instant_rate", "cd_overwrite", "cdrom_bursts", "cdrom_timing", "turbo_loads", "load_transitions",
    "dma_state", "dma_trace_dump", "dma_trace_clear", "dma_hold_stats", "dma_hold_ring", "sio_state",
    "mc_status", "card_buffer_dump", "sio_arm_audit", "sio_burst_stats", "pace_state", "chain_trace",
    "sio_trace", "sio_trace_window", "sio_pc_trace", "sio_pc_window", "sio_ctrl_reg_trace",
    "sio_ctrl_reg_window", "sio_ctrl_reg_clear", "card_trace_dump", "card_txn_dump", "card_read_summary",
    "card_read_summary_reset", "card_data_writes", "card_data_writes_reset", "sio_irq_dump", "sio_irq_window",
    "card_handoff", "card_mgr_trace", "card_mgr_clear", "xlate", "fmv_hd", "spu_status", "spu_voices",
    "spu_ram", "spu_events", "spu_events_reset", "audio_stats", "audio_wav", "audio_events", "mdec_state",
    "mdec_trace", "fmv_state", "mdec_trace_clear", "turbo_audio_sink", "game_options", "mod_counters",
    "mod_cmd", "netplay_status", "rewind_status", "savestate", "savestate_status",
};

// The commands the diagnostics serve themselves.
const char *const kDiagnosticsOwn[] = {
    "ping", "frame", "record_frame", "record_frame_dump", "record_reads_dump", "synth_recurse", "snapshot_status",
    "pause", "continue", "step", "run_to_frame", "history", "get_frame", "frame_range", "frame_timeseries",
    "first_failure", "read_frame_ram", "set_snapshot", "get_snapshots", "quit", "get_registers", "read_ram",
    "dump_ram", "write_ram", "mem_words",
};

// Never called: the tests only compare its address, which shows that the lookup returned this very
// row.
void test_handler(int, const char *) {}
// A row with a null name ends a table. The table has static storage because the index hands back
// this same pointer, as the count of copies below relies on, and it must stay valid while
// registered.
const DebugCommandRow kTestTable[] = {{"test_only_command", test_handler}, {nullptr, nullptr}};

// Walks every table of the index and keeps one map of names over all of them, so that a name used
// twice is caught even when its two rows stand in different tables.
TEST(DebugCommandIndex, InstalledTablesHoldKnownNamesOnce)
{
    // Must come before the walk: the areas' tables enter the index here, and without them the
    // checks would pass on fewer rows.
    psx_runtime_install();
    // The set drops repeats, so the size check below fails when a name is listed twice in place of
    // another, as well as when one is added or lost. A new command needs both its name in the list
    // and a higher number here.
    const std::set<std::string> known(std::begin(kCommandSet), std::end(kCommandSet));
    ASSERT_EQ(known.size(), 374u);
    std::map<std::string, DebugCommandHandler> seen;
    // debug_commands_table returns null past the last table, which ends the loop, so the number of
    // tables need not be known.
    for (size_t t = 0; const DebugCommandRow *table = debug_commands_table(t); t++) {
        for (const DebugCommandRow *row = table; row->name; row++) {
            SCOPED_TRACE(row->name);
            // This goes one way: a registered name must be in the list, but a listed name that no
            // table holds does not fail here. Only the diagnostics' own names are required,
            // further down.
            EXPECT_TRUE(known.count(row->name)) << "not a command of the server";
            // emplace leaves an existing entry alone and returns false in second, so a repeat
            // fails here and the map keeps the first handler.
            EXPECT_TRUE(seen.emplace(row->name, row->handler).second) << "named twice";
            // The limit is inclusive: overlay_native_event_granularity has exactly 32 characters
            // and still fits.
            EXPECT_LE(strlen(row->name), 32u);
            // Stops the test, because the lookup answers null for an unknown name: with a null
            // handler the comparison below would pass for a name that was not found.
            ASSERT_NE(row->handler, nullptr);
            // The lookup gives one answer per name, so if two rows shared a name but not a
            // handler, one of them would fail here.
            EXPECT_EQ(debug_commands_find(row->name), row->handler);
        }
    }
    // The opposite direction for the diagnostics' own commands: each must have turned up in some
    // table during the walk.
    for (const char *name : kDiagnosticsOwn) EXPECT_TRUE(seen.count(name)) << name;
    // Both names must lead to one handler. The count check keeps operator[] from adding an empty
    // read_ram entry. If both names were missing, null would equal null here, and it is the loop
    // above that would fail.
    EXPECT_EQ(seen.count("read_ram") ? seen["read_ram"] : nullptr, seen["dump_ram"]);
    EXPECT_EQ(debug_commands_find("no_such_command"), nullptr);
    // An empty name must find nothing either, just like an unknown one; it must not match the null
    // name that ends a table.
    EXPECT_EQ(debug_commands_find(""), nullptr);
}

// Registers a table, registers it again and withdraws it, checking after each change what the
// lookup finds.
TEST(DebugCommandIndex, RegisteredTablesAreSearchedAfterTheOwnOne)
{
    // Shows that the name is free beforehand, so the hit further down can only come from the
    // registration.
    EXPECT_EQ(debug_commands_find("test_only_command"), nullptr);
    ASSERT_EQ(debug_commands_register(kTestTable), 1);
    // The repeat returns 1 as well, so the return value does not tell it from the first time; the
    // count of copies below does.
    ASSERT_EQ(debug_commands_register(kTestTable), 1); // once only
    EXPECT_EQ(debug_commands_find("test_only_command"), test_handler);
    size_t copies = 0;
    // Compares table pointers, not contents, and adds 1 for each match. A count of 2 would mean
    // that the repeat took a place of its own.
    for (size_t t = 0; const DebugCommandRow *table = debug_commands_table(t); t++) copies += table == kTestTable;
    EXPECT_EQ(copies, 1u);
    // The index outlives this test. A table left in it would fail the other test if that ran
    // afterwards, since test_only_command is not in the command set.
    debug_commands_unregister(kTestTable);
    EXPECT_EQ(debug_commands_find("test_only_command"), nullptr);
    // Withdrawing one table must leave the rest searchable.
    EXPECT_NE(debug_commands_find("frame"), nullptr);
}

}  // namespace
