/* The demo's public record: where the host (and the tests) find what the
   demo counted and where its sprite stands. Shared by the guest program and
   host code, so plain fixed-width words only. */
#ifndef KELVANITE_DEMO_STATE_H
#define KELVANITE_DEMO_STATE_H

#define DEMO_STATE_ADDR 0x801F0000u /* KSEG0; physical 0x001F0000 */
#define DEMO_MAGIC 0x4F4D4544u      /* "DEMO" */

/* pad buttons, active low in the pad's word */
#define DEMO_PAD_UP 0x0010u
#define DEMO_PAD_RIGHT 0x0020u
#define DEMO_PAD_DOWN 0x0040u
#define DEMO_PAD_LEFT 0x0080u
#define DEMO_PAD_CROSS 0x4000u

typedef struct DemoState {
    unsigned magic;
    unsigned frames;      /* VBlanks waited for */
    unsigned rc_frames;   /* frames counted by root counter 1 */
    unsigned pad;         /* last word read from pad 1 (active low) */
    unsigned sprite_x;    /* the sprite the D-pad moves */
    unsigned sprite_y;
    unsigned key_ons;     /* tones started */
    unsigned tone_left;   /* frames until the tone is keyed off */
    unsigned faces_drawn; /* cube triangles that faced the viewer */
} DemoState;

#ifdef __mips__
#define DEMO_STATE ((volatile DemoState*)DEMO_STATE_ADDR)
#endif

#endif
