/* The order in which the clock serves the timed units: the serial ports
   first, then the CD-ROM drive, DMA, the root counters, the interrupt
   controller's VBlank schedule and last the SPU sample events. Each unit
   registers its clock row at its position here (core/clock_rows.h). */
#ifndef PSX_CORE_SERVICE_ORDER_H
#define PSX_CORE_SERVICE_ORDER_H

enum PsxServicePosition {
    PSX_SERVICE_SIO = 0,
    PSX_SERVICE_CDROM = 1,
    PSX_SERVICE_DMA = 2,
    PSX_SERVICE_TIMERS = 3,
    PSX_SERVICE_INTERRUPTS = 4,
    PSX_SERVICE_SPU_SAMPLES = 5,
};

#endif /* PSX_CORE_SERVICE_ORDER_H */
