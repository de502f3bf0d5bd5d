// What the netplay pages keep in the launcher model beyond the fields the
// model's own operations use: the chosen mode, the list's start, the
// modals' flags and buffers, the chats' edit rows and the match settings
// the room shows. Plain data, zero when the launcher starts.
#pragma once
#include <stdint.h>

struct NpPageState {
    int32_t mode;          // 1 LAN / Direct IP, 2 online
    uint8_t list_started;
    uint8_t name_prompted; // the name modal opened by itself once
    uint8_t report_open;
    char report_message_id[40];
    char report_name[64];
    int32_t report_reason;
    char report_note[512];
    char report_error[160];
    uint8_t moderation_open;
    uint8_t network_settings_open;
    uint8_t join_direct_open;
    char join_direct_password[64];
    uint8_t automatch_open;
    uint8_t match_found_shown;
    uint8_t settings_open, mods_open;
    uint8_t manual_delay, manual_prediction, rollback;
    char server_chat_edit[256];
    uint32_t server_chat_seq;
    uint8_t server_chat_refocus;
    char lobby_chat_edit[256];
    uint32_t lobby_chat_seq;
    uint8_t lobby_chat_refocus;
};
