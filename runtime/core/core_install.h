/* The core's own clock rows: DMA, the root counters, the VBlank schedule and
   the SPU sample events, at their service positions. Each unit's init
   installs its rows too; this puts them all in place without resetting
   anything. */
#ifndef PSX_CORE_INSTALL_H
#define PSX_CORE_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

void psx_core_install(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_INSTALL_H */
