// The lobby client without a client: nothing connected, every request refused.
#include "state/psx_lobby_client.h"

#include "config/psx_switches.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

// Fallback for psx_lobby_default_url when the switch gives no text. It is only ever handed out as
// text here: psx_lobby_connect ignores the url it is given.
const char kLobbyUrl[] = "ws://lobby.kelvanite.invalid:8765/";

// Makes the caller's buffer an empty string by writing just the terminator; bytes after it keep
// their old contents. A null buffer or a size of 0 is skipped, so either may be passed by a caller
// that wants no text.
void empty(char* buffer, size_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
}

// Puts the refusal reason in the caller's buffer. snprintf cuts the text to fit and still
// terminates it: the message is 30 characters, so size 31 holds all of it and size 11 keeps "this
// build".
void no_lobby(char* buffer, size_t size)
{
    if (buffer && size > 0)
        snprintf(buffer, size, "this build has no lobby client");
}

} // namespace

extern "C" {

const char* psx_lobby_default_url(void)
{
    // An unset switch and one set to empty text both lead to the fallback, so the result is never
    // null or empty. The switch text is passed on uncopied and lasts only as long as
    // psx_switch_text keeps it.
    const char* v = psx_switch_text(PSX_SW_NET_LOBBY_URL);
    return v && *v ? v : kLobbyUrl;
}
const char* psx_lobby_game_version(void) { return "0.1.0"; }
// Lies above the seats 0 to 7 that psx_lobby_seat_valid accepts, so a number counted up from this
// base cannot be mistaken for a player seat.
int psx_lobby_spectator_slot_base(void) { return 64; }
// Eight seats, 0 to 7. The -1 that psx_lobby_local_wire_slot returns fails this test, and so does
// the spectator base of 64.
int psx_lobby_seat_valid(int seat) { return seat >= 0 && seat <= 7; }
// Succeeds although there is no lobby: the BIOS choice is fixed, so the caller gets a usable name
// with a zero CRC and an empty text instead of a refusal.
int psx_lobby_settle_session_bios(char* buffer, size_t size, uint32_t* crc, char* text, size_t text_size)
{
    // The name is 8 characters plus the terminator, hence 9. Testing before any write means that a
    // result of -1 leaves the buffer, the CRC and the text as they were.
    if (!buffer || size < 9)
        return -1;
    snprintf(buffer, size, "openbios");
    // The CRC and the text are optional outputs; each is cleared only when the caller supplied
    // somewhere to put it.
    if (crc)
        *crc = 0;
    if (text && text_size > 0)
        text[0] = 0;
    return 0;
}
int psx_lobby_replay_room(const char* room, char* buffer, size_t size)
{
    // The reason is written before the failure is returned, so a caller can show the buffer
    // without asking for an error text separately. The room argument is not read.
    no_lobby(buffer, size);
    return -1;
}
int psx_lobby_ingest_record(const char* record, char* buffer, size_t size)
{
    // Same contract as psx_lobby_replay_room: reason in the buffer, -1 as the result, and the
    // record itself left unread.
    no_lobby(buffer, size);
    return -1;
}
// Does not parse: even when the key is present in the text, the result is 0 and the buffer is
// empty. Clearing it keeps a caller that ignores the result from reading old bytes.
int psx_lobby_json_str(const char* json, const char* key, char* buffer, size_t size)
{
    empty(buffer, size);
    return 0;
}
// 0 with an empty text means that no transfer has failed, which holds because
// psx_lobby_mod_xfer_start never begins one.
int psx_lobby_mod_xfer_failed(char* buffer, size_t size)
{
    empty(buffer, size);
    return 0;
}
// The empty braces zero the whole record, so valid and offer_count are 0 and every text is empty.
// It is returned by value, so the caller owns its copy.
PsxLobbyMatchCaps psx_lobby_match_caps(void) { return PsxLobbyMatchCaps{}; }
PsxLobbyJoinInfo psx_lobby_join_info(void) { return PsxLobbyJoinInfo{}; }
PsxLobbyOffer psx_lobby_mod_offer(void) { return PsxLobbyOffer{}; }
PsxLobbyOffer psx_lobby_bios_offer(void) { return PsxLobbyOffer{}; }
PsxLobbyOffer psx_lobby_memcard_offer(void) { return PsxLobbyOffer{}; }
// An empty literal rather than null, here and in the text getters below, so callers may measure or
// compare the result without a null test. The storage is static and must not be freed.
const char* psx_lobby_turn_credentials(void) { return ""; }
const char* psx_lobby_display_name(void) { return ""; }
const char* psx_lobby_player_id(void) { return ""; }
const char* psx_lobby_disc_fp(void) { return ""; }
const char* psx_lobby_host_player_id(void) { return ""; }
const char* psx_lobby_ice_launch_error(void) { return ""; }
const char* psx_lobby_automatch_error(void) { return ""; }

int psx_lobby_connect(const char* url) { return -1; }
int psx_lobby_create(const char* name) { return -1; }
int psx_lobby_join(const char* room) { return -1; }
int psx_lobby_leave(void) { return -1; }
int psx_lobby_ice_take_hub(void) { return -1; }
int psx_lobby_kick(int seat) { return -1; }
// Refuses every index and does not add psx_lobby_spectator_slot_base: index 0 gives -1, not 64.
int psx_lobby_spectator_slot(int index) { return -1; }
int psx_lobby_local_wire_slot(int seat) { return -1; }
int psx_lobby_move_member(int from, int to) { return -1; }
int psx_lobby_mod_xfer_start(const char* mod_id) { return -1; }
int psx_lobby_mod_xfer_progress(const char* mod_id) { return -1; }
int psx_lobby_set_match_caps(const PsxLobbyMatchCaps* caps) { return -1; }
// -1 keeps "no measurement" apart from 0, which would read as a latency of no milliseconds.
int psx_lobby_member_latency_ms(int seat) { return -1; }
int psx_lobby_send_server_chat(const char* text) { return -1; }
int psx_lobby_send_signal(int seat, const char* payload) { return -1; }
int psx_lobby_request_turn_credentials(void) { return -1; }
int psx_lobby_set_ready(int ready) { return -1; }
int psx_lobby_send_chat(const char* text) { return -1; }
int psx_lobby_report_chat(uint32_t message_id) { return -1; }
int psx_lobby_set_blocks(const char* list) { return -1; }
int psx_lobby_automatch_request_rulesets(void) { return -1; }
int psx_lobby_automatch_queue(int ruleset) { return -1; }
int psx_lobby_automatch_cancel(void) { return -1; }
int psx_lobby_automatch_accept(int accept) { return -1; }
int psx_lobby_seat_move_self(int seat) { return -1; }
int psx_lobby_seat_swap_request(int seat) { return -1; }
int psx_lobby_seat_swap_respond(int accept) { return -1; }
int psx_lobby_request_start(void) { return -1; }
int psx_lobby_ready_message(void) { return -1; }
int psx_lobby_start_message(void) { return -1; }

int psx_lobby_connected(void) { return 0; }
int psx_lobby_connecting(void) { return 0; }
int psx_lobby_list_count(void) { return 0; }
// Leaves the buffer untouched, unlike psx_lobby_json_str. With the count at 0 a loop over the list
// never gets here; other callers must test the result before reading the buffer.
int psx_lobby_list_get(int index, char* buffer, size_t size) { return 0; }
int psx_lobby_online_count(void) { return 0; }
int psx_lobby_online_get(int index, char* buffer, size_t size) { return 0; }
int psx_lobby_relay_host_pref(void) { return 0; }
int psx_lobby_host_relay_status(void) { return 0; }
int psx_lobby_relay_via_ice_pref(void) { return 0; }
int psx_lobby_ice_available(void) { return 0; }
int psx_lobby_host_ice_status(void) { return 0; }
int psx_lobby_ice_take_guest_agent(void) { return 0; }
int psx_lobby_allow_spectators_pref(void) { return 0; }
int psx_lobby_allow_spectators(void) { return 0; }
int psx_lobby_max_spectators(void) { return 0; }
int psx_lobby_spectator_count(void) { return 0; }
int psx_lobby_local_is_spectator(void) { return 0; }
int psx_lobby_in_lobby(void) { return 0; }
int psx_lobby_is_host(void) { return 0; }
int psx_lobby_need_mods_count(void) { return 0; }
int psx_lobby_need_mods_get(int index, char* buffer, size_t size) { return 0; }
int psx_lobby_need_mods_can_transfer(void) { return 0; }
int psx_lobby_encode_match_caps(const PsxLobbyMatchCaps* caps, char* buffer, size_t size) { return 0; }
// Returns 0 without writing the record, so a caller that needs defined contents has to initialise
// it beforehand.
int psx_lobby_decode_match_caps(const char* text, PsxLobbyMatchCaps* caps) { return 0; }
int psx_lobby_member_count(void) { return 0; }
int psx_lobby_member_get(int index, char* buffer, size_t size) { return 0; }
int psx_lobby_server_chat_count(void) { return 0; }
int psx_lobby_server_chat_get(int index, char* buffer, size_t size) { return 0; }
int psx_lobby_member_is_host(int index) { return 0; }
// 0 means no signal is waiting, so a loop that drains signals until 0 ends on its first pass.
int psx_lobby_poll_signal(char* buffer, size_t size) { return 0; }
int psx_lobby_local_ready(void) { return 0; }
int psx_lobby_all_ready(void) { return 0; }
int psx_lobby_automatch_available(void) { return 0; }
int psx_lobby_automatch_ruleset_count(void) { return 0; }
int psx_lobby_automatch_ruleset_get(int index, char* buffer, size_t size) { return 0; }
int psx_lobby_automatch_state(void) { return 0; }
int psx_lobby_automatch_queued_secs(void) { return 0; }
int psx_lobby_automatch_pool(void) { return 0; }
int psx_lobby_automatch_found_get(char* buffer, size_t size) { return 0; }
int psx_lobby_automatch_room(char* buffer, size_t size) { return 0; }
int psx_lobby_seat_swap_incoming(void) { return 0; }
int psx_lobby_seat_swap_outgoing(void) { return 0; }
int psx_lobby_chat_count(void) { return 0; }
int psx_lobby_chat_get(int index, char* buffer, size_t size) { return 0; }
int psx_lobby_handoff_active(void) { return 0; }
int psx_lobby_launch_pending(void) { return 0; }

void psx_lobby_disconnect(void) {}
// The setters keep nothing, so the matching getters do not change: after this call
// psx_lobby_display_name still returns an empty text.
void psx_lobby_set_display_name(const char* name) {}
void psx_lobby_pump(void) {}
void psx_lobby_request_list(void) {}
void psx_lobby_set_game_identity(const char* identity) {}
void psx_lobby_set_disc_fp(const char* fingerprint) {}
void psx_lobby_set_max_slots(int slots) {}
void psx_lobby_set_relay_host_pref(int on) {}
void psx_lobby_host_relay_release_port(int port) {}
void psx_lobby_set_relay_via_ice_pref(int on) {}
void psx_lobby_ice_discard(void) {}
void psx_lobby_ice_destroy_agent(void) {}
void psx_lobby_set_allow_spectators(int on) {}
void psx_lobby_set_mod_offer(const PsxLobbyOffer* offer) {}
void psx_lobby_mod_xfer_cancel(const char* mod_id) {}
void psx_lobby_set_local_match_caps(const PsxLobbyMatchCaps* caps) {}
void psx_lobby_resume_waiting_room_rtt(void) {}
void psx_lobby_clear_signals(void) {}
void psx_lobby_set_ice_signal_accept(int on) {}
void psx_lobby_set_bios_offer(const PsxLobbyOffer* offer) {}
void psx_lobby_set_memcard_offer(const PsxLobbyOffer* offer) {}
void psx_lobby_automatch_refuse_local(void) {}
void psx_lobby_seat_swap_clear(void) {}
void psx_lobby_chat_clear(void) {}
void psx_lobby_set_last_error(const char* text) {}
// Nothing to clear: psx_lobby_launch_pending is 0 before and after.
void psx_lobby_clear_launch_pending(void) {}

} // extern "C"
