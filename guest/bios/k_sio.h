/* The controller and memory-card port as the pad and card drivers share
   it: its registers, the VBlank hand-off between them (the pads are read
   on VBlank unless a card exchange holds the port) and their entry points. */
#ifndef KV_K_SIO_H
#define KV_K_SIO_H

#include "kernel.h"

#define JOY_DATA IO8(0xBF801040)
#define JOY_STAT IO16(0xBF801044)
#define JOY_MODE IO16(0xBF801048)
#define JOY_CTRL IO16(0xBF80104A)
#define JOY_BAUD IO16(0xBF80104E)

#define JSTAT_RX_READY 0x0002u
#define JSTAT_ACK 0x0080u
#define JCTRL_TX 0x0001u
#define JCTRL_SELECT 0x0002u
#define JCTRL_ACK 0x0010u
#define JCTRL_RESET 0x0040u
#define JCTRL_ACK_IRQ 0x1000u
#define JCTRL_PORT2 0x2000u

/* k_card.c: the port's reset and the chain's entries for it */
void k_sio_reset(void);
/* 1 while a card exchange holds the port */
int k_card_busy(void);
/* the card driver's VBlank step: its timeouts */
void k_card_vblank(void);
/* the card driver's interrupt step, for an acknowledge on the port */
void k_card_irq(void);
/* k_pad.c: the pad driver's VBlank step */
void k_pad_vblank(void);
int k_stop_pad(void);

#endif
