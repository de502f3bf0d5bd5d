// The netplay session without a transport: no session, nothing resimulated,
// no seat; the pads are put in their neutral session state on release.
#include "state/psx_netplay.h"

#include <stdio.h>
#include "devices/pads/pad_port.h"

extern "C" {

int psx_netplay_is_resimulating(void) { return 0; }
// Fails without reading the configuration, whatever it asks for. A caller must take -1 as "play
// offline" and not wait for psx_netplay_is_running to change.
int psx_netplay_start(const PsxNetplayConfig* config) { return -1; }
// The one "yes" among the session queries: a loop that waits for a frame to be admitted goes on at
// once. A 0 here would hold it for ever, since nothing could later admit the frame.
int psx_netplay_poll_admit(void) { return 1; }
// -1 rather than 0, because 0 would read as the first slot; the port query below does the same.
int psx_netplay_local_slot(void) { return -1; }
int psx_netplay_local_port(void) { return -1; }
// A constant equal to the input_delay set by psx_netplay_config_defaults; it does not follow a
// delay changed in a configuration.
int psx_netplay_input_delay(void) { return 2; }
uint32_t psx_netplay_running_liveness_timeout_ms(void) { return 1500; }
const char* psx_netplay_transport_name(void) { return "none"; }
int psx_netplay_live_pad_buttons(int port, uint16_t* buttons)
{
    // Pad button bits are active low: a 0 bit is a pressed button. All sixteen bits set therefore
    // means nothing is held, whereas 0 would press every button.
    if (buttons)
        *buttons = 0xFFFFu;
    return 0;
}
// Each output is optional and cleared on its own, so a caller may ask for the text or for one
// counter alone. The counters are zeroed so that stale values are not shown as statistics.
int psx_netplay_diag_snapshot(char* buffer, size_t size, uint64_t* frames, uint64_t* resims)
{
    if (buffer && size > 0)
        snprintf(buffer, size, "off");
    if (frames)
        *frames = 0;
    if (resims)
        *resims = 0;
    return 0;
}
void psx_netplay_link_diag(char* buffer, size_t size)
{
    if (buffer && size > 0)
        snprintf(buffer, size, "off");
}
void psx_netplay_admit_wait_info(char* buffer, size_t size, uint32_t* waited_ms, uint32_t* missing)
{
    if (buffer && size > 1)
        snprintf(buffer, size, "off");
    if (waited_ms)
        *waited_ms = 0;
    if (missing)
        *missing = 0;
}
// Calls into the pad port and then reports success unconditionally; this is the one function here
// that changes emulator state.
int psx_netplay_release_pads(void)
{
    // the port's neutral session state has no result of its own
    sio_netplay_canonicalize_session_pads();
    return 1;
}

int psx_netplay_peer_seats(void) { return 0; }
int psx_netplay_is_running(void) { return 0; }
int psx_netplay_ice_failed(void) { return 0; }
int psx_netplay_is_spectator(void) { return 0; }
int psx_netplay_host_spectates(void) { return 0; }
int psx_netplay_input_player(void) { return 0; }
uint32_t psx_netplay_sim_tick(void) { return 0; }
int psx_netplay_content_note(const char* text) { return 0; }
int psx_netplay_seat_count(void) { return 0; }
// 0 means no sample, and the pad record is left unwritten; the caller has to use its own input.
int psx_netplay_sim_pad(int port, PsxNetPad* pad) { return 0; }
int psx_netplay_local_view_shed(void) { return 0; }
int psx_netplay_local_view(int* port, int* vertical) { return 0; }
int psx_netplay_ice_stash_from_lobby(void) { return 0; }
int psx_netplay_ice_stash_held(void) { return 0; }
int psx_netplay_cd_bisect_active(void) { return 0; }
int psx_netplay_needs_local_sample(void) { return 0; }
int psx_netplay_input_desync(void) { return 0; }
int psx_netplay_peer_disconnected(void) { return 0; }
int psx_netplay_is_host(void) { return 0; }
int psx_netplay_request_save(int slot) { return 0; }
int psx_netplay_request_load(int slot) { return 0; }
int psx_netplay_in_load_barrier(void) { return 0; }
int psx_netplay_consume_load_apply_failed(void) { return 0; }
int psx_netplay_remote_lead(void) { return 0; }
int psx_netplay_catchup_budget(void) { return 0; }
// 0 is the lowest frame number, so no later frame counts as resolved; the hash query below answers
// likewise.
uint32_t psx_netplay_resolved_through(void) { return 0; }
uint32_t psx_netplay_hash_confirm_through(void) { return 0; }
int psx_netplay_rollback_mode(void) { return 0; }

void psx_netplay_diag_tick(void) {}
void psx_netplay_present_local_view(void) {}
void psx_netplay_local_view_clear(void) {}
void psx_netplay_ice_stash_discard(void) {}
void psx_netplay_shutdown(void) {}
void psx_netplay_cold_reset(void) {}
void psx_netplay_stage_local(int port, const PsxNetPad* pad) {}
void psx_netplay_pad_trace_dev(const char* label) {}
void psx_netplay_on_rb_snap_loaded(void) {}
void psx_netplay_hc_fork_recovery_restart(void) {}
void psx_netplay_hc_fork_recovery_clear(void) {}
void psx_netplay_cd_bisect_arm(uint32_t frame) {}
void psx_netplay_touch_peer_liveness(void) {}
void psx_netplay_bind_guest_saves(const char* folder) {}
void psx_netplay_pump(void) {}
void psx_netplay_finish_frame(void) {}
void psx_netplay_catchup_consume_frame(void) {}
// Returns without sleeping, so it cannot serve as a delay: a loop that relies on it for pacing
// would spin.
void psx_netplay_wait_recv(uint32_t ms) {}
// Keeps no pointer, so the CPU state may be freed or moved without unbinding it.
void psx_netplay_bind_cpu(CPUState* cpu) {}

} // extern "C"
