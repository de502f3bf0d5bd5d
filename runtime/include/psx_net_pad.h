/* One controller port's pad sample for one frame, as host input, netplay,
   the self-check and the controller port pass it around. Eight bytes, no
   padding; plain C. */
#ifndef PSX_NET_PAD_H
#define PSX_NET_PAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_PAD_TYPE_DIGITAL 0u
#define PSX_PAD_TYPE_ANALOG 1u
#define PSX_PAD_TYPE_JOGCON 2u
#define PSX_PAD_TYPE_NEGCON 3u
#define PSX_PAD_TYPE_MOUSE 4u

typedef struct PsxNetPad {
    /* console button word, active low: 0xFFFF is nothing pressed */
    uint16_t buttons;
    /* left X, left Y, right X, right Y with 0x80 as centre. NeGcon: steering,
       third, first, second analog value. Mouse: X and Y motion as signed
       bytes in the first two. */
    uint8_t axes[4];
    uint8_t type; /* PSX_PAD_TYPE_* */
    uint8_t valid; /* a device or source produced it; the port ignores it */
} PsxNetPad;

#ifdef __cplusplus
static_assert(sizeof(PsxNetPad) == 8, "PsxNetPad is an 8-byte record");
#endif

#ifdef __cplusplus
}
#endif

#endif /* PSX_NET_PAD_H */
