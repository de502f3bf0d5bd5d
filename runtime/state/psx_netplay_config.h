/* The netplay session configuration: its defaults, filled before the
   environment and the command line change it. The transport is absent from
   this program; the record only carries what start-up was asked for. */
#ifndef PSX_NETPLAY_CONFIG_H
#define PSX_NETPLAY_CONFIG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxNetplayConfig {
    int enabled;
    int local_slot;
    int host_spectates;
    int slot_count;
    int input_player;
    int input_delay;   /* frames */
    int prediction;    /* frames */
    int force_turn;
    int transport;     /* 0 default, 1 ICE, 2 LAN */
    int mode;          /* 0 delay, 1 rollback */
    int guest_memcard;
    uint32_t session_id;
    char bind[64];
    char peer[64];
} PsxNetplayConfig;

/* Zero-fills the record, then: 2 slots, input player -1, delay 2,
   prediction 4, session id 1, bind "0.0.0.0:7777". Null is ignored. */
void psx_netplay_config_defaults(PsxNetplayConfig* config);

#ifdef __cplusplus
}
#endif

#endif
