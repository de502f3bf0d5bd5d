/* The controller port's registers and the interrupt status, as the pad
   guests reach them. */
#ifndef KV_TEST_GUEST_PORT_REGS_H
#define KV_TEST_GUEST_PORT_REGS_H

#define JOY_DATA (*(volatile unsigned char*)0x1F801040)
#define JOY_STAT (*(volatile unsigned short*)0x1F801044)
#define JOY_MODE (*(volatile unsigned short*)0x1F801048)
#define JOY_CTRL (*(volatile unsigned short*)0x1F80104A)
#define JOY_BAUD (*(volatile unsigned short*)0x1F80104E)
#define I_STAT (*(volatile unsigned*)0x1F801070)

#endif
