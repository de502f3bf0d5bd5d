// The built-in in-game menu provider "vuzave-va": the settings menu of the
// OpenGL presentation path (fullscreen mode, render thread, pause in menu,
// disc choice and insert, resume, return to the launcher, quit), a
// standard settings menu on the runtime-UI model, plugged into the host
// through the host's callback table and its own provider table. It takes
// the host's events (F10 or Ctrl+L, or Back with a left-stick click, opens
// and closes it) and draws the model with a private Dear ImGui context on
// the presenter's OpenGL context. One mutex serialises every operation; it
// is always taken before the host's own locks.
#pragma once
#include <mutex>

#include "host/menu/runtime_ui.h"
#include "psx_menu_host.h"

extern "C" const PsxMenuProvider* deduzo_ui_psx_menu_provider(void);
// The same as the table's input forwarding, under the lock (part of the
// interface; nothing in the program calls it).
extern "C" void deduzo_ui_psx_menu_input(int kind);

namespace rui_psx {
std::mutex& lock();
DeduzoRuntimeUi* model();
// Caller holds the lock: 0 opens or closes; other kinds are model inputs.
void input(int kind);
int sdl_event(const union PsxEvent* event);
void draw(int width, int height);
void release_gl();
} // namespace rui_psx
