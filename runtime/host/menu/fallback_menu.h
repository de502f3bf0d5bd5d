// The fallback game menu: a three-item menu ("Selected disc", "Insert disc
// and resume", "Resume") for a game on two or more discs, run by the
// runtime menu (runtime_menu.h) and drawn by its software renderer. It
// changes discs through the disc tray. A single-disc game has none; once
// the in-game menu provider attached, the runtime menu refuses to open it.
// Emulation thread only.
#pragma once
#include "host/menu/runtime_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

// Builds the menu over the tray's disc count (none below two discs) and
// hands it to the runtime menu; a previous one is destroyed.
void psx_runtime_menu_init(void);
// 1 when the menu is open, n is 1..disc count and no netplay runs.
int psx_runtime_menu_select_disc(int n);
// 1 when the selected disc went in (the menu then closes); otherwise the
// menu stays open with a status saying why.
int psx_runtime_menu_insert(void);
int psx_runtime_menu_selected_disc(void);
// Destroys the menu (tests, the end of a session).
void psx_runtime_menu_shutdown(void);

#ifdef __cplusplus
}
#endif
