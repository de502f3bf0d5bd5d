// Host services offered to native mod code and the in-game menu: the
// overlay and HUD draw callbacks (which the presenters may call from their
// own threads), the input sink that sees events before the game, the UI
// capture switch, and the registration of the in-game menu provider and the
// disc operations it may use.
#pragma once
#include <stdint.h>

#include "psx_menu_host.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PsxHostDrawFn)(int width, int height, void* context);
typedef int (*PsxHostInputSinkFn)(const union PsxEvent* event, void* context);

// Overlay drawn over the picture. A null cb clears the registration. The
// old registration is freed once no draw uses it; called from inside an
// overlay draw it is not waited for, 1 is returned, and the next call made
// outside a draw frees it.
int psx_host_overlay_set_draw_cb(PsxHostDrawFn cb, void* context);
int psx_host_overlay_has_draw(void);
void psx_host_overlay_draw(int width, int height);

// HUD layer; same rules under a spin lock.
int psx_host_set_hud_draw_cb(PsxHostDrawFn fn, void* context);
void psx_host_hud_draw(int width, int height);

void psx_host_set_input_sink(PsxHostInputSinkFn fn, void* context);
// 1 when the sink consumed the event; 0 for a null event or no sink.
int psx_host_input_sink_dispatch(const union PsxEvent* event);

void psx_host_set_ui_capture(int on);
int psx_host_ui_capture_active(void);

// The registered in-game menu provider: null or a version-1 table; 1
// accepted, 0 refused.
int psx_menu_set_provider(const PsxMenuProvider* table);
const PsxMenuProvider* psx_menu_provider(void);

typedef struct PsxMenuDiscOps PsxMenuDiscOps;
void psx_menu_set_disc_ops(const PsxMenuDiscOps* table);
const PsxMenuDiscOps* psx_menu_disc_ops(void);

// Forgets every registration (a new session, tests).
void host_services_reset(void);

#ifdef __cplusplus
}
#endif
