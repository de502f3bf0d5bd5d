/* The lobby client interface. No lobby client is part of this program: it
   never connects, lists nothing and refuses every request. Plain C. */
#ifndef PSX_PSX_LOBBY_CLIENT_H
#define PSX_PSX_LOBBY_CLIENT_H

#include <stddef.h>
#include <stdint.h>


#ifdef __cplusplus
extern "C" {
#endif

/* The current match as the lobby describes it; the mod runtime reads it
   when committing a netplay mod plan. Every text is NUL-terminated within
   its field when the lobby is well behaved; readers bound them anyway,
   since the record carries the host's data. */
#define PSX_LOBBY_MAX_OFFERS 12
/* One mod in the host's list. The three texts are inline arrays, 584 bytes in all, so copying the
   record copies the text and no pointer has to be kept alive. */
typedef struct PsxLobbyModOffer {
    char package[96];
    char version[96];
    /* A reader splits at commas first and then at the equals sign; a token without one is a
       feature with no options. */
    char features[392]; /* comma-separated tokens: feature[=options] */
} PsxLobbyModOffer;
/* Test valid before using the other fields: a zeroed record is the "no match" answer. With 12
   offers of 584 bytes it takes about 7 KB, which matters to code that keeps several on the stack,
   as psx_lobby_match_caps returns it by value. */
typedef struct PsxLobbyMatchCaps {
    uint32_t valid; /* non-zero: the record describes a match */
    int32_t aspect_width, aspect_height;
    char fingerprint[72]; /* the host's plan or settings fingerprint */
    int32_t offer_count;  /* 0 to 12 */
    /* Only the first offer_count entries carry meaning. The count comes from the host's data, so a
       reader limits it to PSX_LOBBY_MAX_OFFERS before indexing. */
    PsxLobbyModOffer offers[PSX_LOBBY_MAX_OFFERS];
} PsxLobbyMatchCaps;

/* With no lobby joined the record is all zero, so both texts are empty strings. */
typedef struct PsxLobbyJoinInfo {
    char room[64];
    char host[64];
    /* 0 is a valid seat as well as the zeroed value, so the seat alone does not tell whether a
       room was joined; an empty room text does. */
    int32_t seat;
} PsxLobbyJoinInfo;

/* A mod set, BIOS or memory card offered to the other seats. */
typedef struct PsxLobbyOffer {
    /* Holds 79 characters and the terminator. An empty id is what the offer getters return when
       nothing is offered. */
    char id[80];
    uint32_t crc;
    uint32_t bytes;
} PsxLobbyOffer;

/* Answers callers rely on. */
const char* psx_lobby_default_url(void);
const char* psx_lobby_game_version(void);
/* Player seats end at 7, well below this base. */
int psx_lobby_spectator_slot_base(void);
/* Non-zero for 0 to 7. It checks the range only and does not say whether anyone sits there. */
int psx_lobby_seat_valid(int seat);
/* Returns 0 on success and -1 when the buffer is null or shorter than 9 bytes; on -1 no output is
   written. crc and text may be null. */
int psx_lobby_settle_session_bios(char* buffer, size_t size, uint32_t* crc, char* text, size_t text_size);
/* Returns -1 and leaves the reason in the buffer, cut to size. A null buffer is accepted when the
   reason is not wanted. */
int psx_lobby_replay_room(const char* room, char* buffer, size_t size);
int psx_lobby_ingest_record(const char* record, char* buffer, size_t size);
/* Returns 0 and an empty string for every key, so callers must treat an absent value as normal. */
int psx_lobby_json_str(const char* json, const char* key, char* buffer, size_t size);
int psx_lobby_mod_xfer_failed(char* buffer, size_t size);
/* Returns a copy that the caller owns. Test its valid field, which is 0 here, before reading the
   rest. */
PsxLobbyMatchCaps psx_lobby_match_caps(void);
PsxLobbyJoinInfo psx_lobby_join_info(void);
PsxLobbyOffer psx_lobby_mod_offer(void);
PsxLobbyOffer psx_lobby_bios_offer(void);
PsxLobbyOffer psx_lobby_memcard_offer(void);
/* This and the text getters below return an empty string, never null; the text is static and not
   the caller's to free. */
const char* psx_lobby_turn_credentials(void);
const char* psx_lobby_display_name(void);
const char* psx_lobby_player_id(void);
const char* psx_lobby_disc_fp(void);
const char* psx_lobby_host_player_id(void);
const char* psx_lobby_ice_launch_error(void);
const char* psx_lobby_automatch_error(void);

/* No lobby: refused. */
int psx_lobby_connect(const char* url);
/* The functions of this group return -1 and have no side effect, so a caller can give up at once
   with no state to undo. */
int psx_lobby_create(const char* name);
int psx_lobby_join(const char* room);
int psx_lobby_leave(void);
int psx_lobby_ice_take_hub(void);
int psx_lobby_kick(int seat);
int psx_lobby_spectator_slot(int index);
int psx_lobby_local_wire_slot(int seat);
int psx_lobby_move_member(int from, int to);
int psx_lobby_mod_xfer_start(const char* mod_id);
int psx_lobby_mod_xfer_progress(const char* mod_id);
int psx_lobby_set_match_caps(const PsxLobbyMatchCaps* caps);
/* -1 stands for "unknown"; test for a negative result before showing or averaging it. */
int psx_lobby_member_latency_ms(int seat);
int psx_lobby_send_server_chat(const char* text);
int psx_lobby_send_signal(int seat, const char* payload);
int psx_lobby_request_turn_credentials(void);
int psx_lobby_set_ready(int ready);
int psx_lobby_send_chat(const char* text);
int psx_lobby_report_chat(uint32_t message_id);
int psx_lobby_set_blocks(const char* list);
int psx_lobby_automatch_request_rulesets(void);
int psx_lobby_automatch_queue(int ruleset);
int psx_lobby_automatch_cancel(void);
int psx_lobby_automatch_accept(int accept);
int psx_lobby_seat_move_self(int seat);
int psx_lobby_seat_swap_request(int seat);
int psx_lobby_seat_swap_respond(int accept);
int psx_lobby_request_start(void);
int psx_lobby_ready_message(void);
int psx_lobby_start_message(void);

/* No lobby: 0. */
int psx_lobby_connected(void);
int psx_lobby_connecting(void);
int psx_lobby_list_count(void);
/* The getters that take an index and a buffer return 0 and do not write the buffer. Read it only
   after a non-zero result. */
int psx_lobby_list_get(int index, char* buffer, size_t size);
int psx_lobby_online_count(void);
int psx_lobby_online_get(int index, char* buffer, size_t size);
int psx_lobby_relay_host_pref(void);
int psx_lobby_host_relay_status(void);
int psx_lobby_relay_via_ice_pref(void);
int psx_lobby_ice_available(void);
int psx_lobby_host_ice_status(void);
int psx_lobby_ice_take_guest_agent(void);
int psx_lobby_allow_spectators_pref(void);
int psx_lobby_allow_spectators(void);
int psx_lobby_max_spectators(void);
int psx_lobby_spectator_count(void);
int psx_lobby_local_is_spectator(void);
int psx_lobby_in_lobby(void);
int psx_lobby_is_host(void);
int psx_lobby_need_mods_count(void);
int psx_lobby_need_mods_get(int index, char* buffer, size_t size);
int psx_lobby_need_mods_can_transfer(void);
int psx_lobby_encode_match_caps(const PsxLobbyMatchCaps* caps, char* buffer, size_t size);
/* On 0 the caps record has not been written, so its earlier contents remain. */
int psx_lobby_decode_match_caps(const char* text, PsxLobbyMatchCaps* caps);
int psx_lobby_member_count(void);
int psx_lobby_member_get(int index, char* buffer, size_t size);
int psx_lobby_server_chat_count(void);
int psx_lobby_server_chat_get(int index, char* buffer, size_t size);
int psx_lobby_member_is_host(int index);
int psx_lobby_poll_signal(char* buffer, size_t size);
int psx_lobby_local_ready(void);
int psx_lobby_all_ready(void);
int psx_lobby_automatch_available(void);
int psx_lobby_automatch_ruleset_count(void);
int psx_lobby_automatch_ruleset_get(int index, char* buffer, size_t size);
int psx_lobby_automatch_state(void);
int psx_lobby_automatch_queued_secs(void);
int psx_lobby_automatch_pool(void);
int psx_lobby_automatch_found_get(char* buffer, size_t size);
int psx_lobby_automatch_room(char* buffer, size_t size);
int psx_lobby_seat_swap_incoming(void);
int psx_lobby_seat_swap_outgoing(void);
int psx_lobby_chat_count(void);
int psx_lobby_chat_get(int index, char* buffer, size_t size);
int psx_lobby_handoff_active(void);
int psx_lobby_launch_pending(void);

/* No lobby: nothing to do. */
void psx_lobby_disconnect(void);
/* These calls have no result and store nothing. A later getter still gives its fixed answer, so
   callers must not rely on reading back what they set. */
void psx_lobby_set_display_name(const char* name);
/* Returns at once, so calling it once per frame costs only the call. */
void psx_lobby_pump(void);
void psx_lobby_request_list(void);
void psx_lobby_set_game_identity(const char* identity);
void psx_lobby_set_disc_fp(const char* fingerprint);
void psx_lobby_set_max_slots(int slots);
void psx_lobby_set_relay_host_pref(int on);
void psx_lobby_host_relay_release_port(int port);
void psx_lobby_set_relay_via_ice_pref(int on);
void psx_lobby_ice_discard(void);
void psx_lobby_ice_destroy_agent(void);
void psx_lobby_set_allow_spectators(int on);
void psx_lobby_set_mod_offer(const PsxLobbyOffer* offer);
void psx_lobby_mod_xfer_cancel(const char* mod_id);
void psx_lobby_set_local_match_caps(const PsxLobbyMatchCaps* caps);
void psx_lobby_resume_waiting_room_rtt(void);
void psx_lobby_clear_signals(void);
void psx_lobby_set_ice_signal_accept(int on);
void psx_lobby_set_bios_offer(const PsxLobbyOffer* offer);
void psx_lobby_set_memcard_offer(const PsxLobbyOffer* offer);
void psx_lobby_automatch_refuse_local(void);
void psx_lobby_seat_swap_clear(void);
void psx_lobby_chat_clear(void);
void psx_lobby_set_last_error(const char* text);
void psx_lobby_clear_launch_pending(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_PSX_LOBBY_CLIENT_H */
