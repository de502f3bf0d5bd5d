// Wiring of the in-game menus and on-screen messages into the host: the
// frame's entries for the on-screen display and the master volume and the
// runtime menu, and the start-up step that reads the hotkeys from
// config.ini (the hotkey entries are the state wiring's).
#pragma once

// Fills the frame row's message, volume and runtime-menu entries
// (a copy of the row in force, patched). The display is drawn before the
// rewind strip whichever of the two wirings goes in first.
void host_menu_rows_install(void);
// The hotkey map from "config.ini" beside the program when that is a
// regular file, else from "config.ini" in the current folder when that is
// one, else the defaults.
void startup_load_hotkeys(void);
