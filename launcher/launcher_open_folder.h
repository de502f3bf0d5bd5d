// Opens a folder in the desktop's file manager (the presets folder, the
// mods folders): made first when asked, then handed over as a "file:" URL.
#pragma once
#include <string>

// true when the desktop took the folder; else false with the reason.
// make: create the folder and its missing parents first (errors there are
// reported by the open that follows).
bool launcher_open_folder(const char* folder, bool make, std::string& error);
