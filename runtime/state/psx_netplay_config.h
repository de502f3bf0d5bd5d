/* The netplay session configuration: its defaults and the PSX_NET*
   environment overrides, filled before the command line changes it, and the
   normalisation of pad samples before a session would exchange them. The
   transport is absent from this program; the record only carries what
   start-up was asked for. Plain C. */
#ifndef PSX_NETPLAY_CONFIG_H
#define PSX_NETPLAY_CONFIG_H

#include <stdint.h>

#include "psx_net_pad.h"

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
/* PSX_NETPLAY, PSX_NET_SLOT, _HOST_SPECTATES, _SLOTS, _INPUT_PLAYER, _DELAY,
   _PREDICTION, _FORCE_TURN, _TRANSPORT, _MODE, _GUEST_MEMCARD, _SESSION_ID,
   _BIND and _PEER, each when set and not empty. Rollback mode needs a
   title whose mod profile supports it. Null is ignored. */
void psx_netplay_apply_env(PsxNetplayConfig* config);
/* Valid; a mouse or unknown type becomes digital with centred axes; analog
   bytes near the centre (105..151) snap to it: all four on an analog pad or
   JogCon, the first on a NeGcon. */
void psx_netplay_normalize_pad(PsxNetPad* pad);

#ifdef __cplusplus
}
#endif

#endif
