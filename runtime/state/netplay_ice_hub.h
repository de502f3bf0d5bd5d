/* The ICE hub's pure decisions: which transport a session takes, and which
   session slot each connection of a host serves. Plain C. */
#ifndef PSX_NETPLAY_ICE_HUB_H
#define PSX_NETPLAY_ICE_HUB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* transport numbered as PsxNetplayConfig's; -1, 0, 1 or 2. */
int psx_transport_decide(int transport, int f1, int f2, int f3, int f4, int f5, int f6);

enum {
    PSX_ICE_MAP_OK = 0,
    PSX_ICE_MAP_BAD_ARGUMENTS = 1,
    PSX_ICE_MAP_NO_SLOT = 2,
    PSX_ICE_MAP_DUPLICATE = 3,
    PSX_ICE_MAP_UNSERVED_SLOT = 4,
};

/* Maps connections (their seats; a negative seat ends the list) to session
   slots 1..slot_count-1, through the seat-id table when use_ids is set, else
   seat + 1 (offset non-zero) or the seat itself. 0, or -1 with the error. */
int psx_ice_hub_map_seats(const int32_t* seat_ids, int use_ids, int slot_count, int offset,
                          const int32_t* connection_seats, int connection_count, int32_t* out_slots, int* out_error);
const char* psx_ice_hub_map_error_text(int error);

#ifdef __cplusplus
}
#endif

#endif
