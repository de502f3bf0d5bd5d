// The pristine text of the game's boot executable, handed once at start-up to
// the guest-memory layer, which compares guest RAM with it before letting
// translated code run directly. Taken from the game's executable on the host
// when the title names one, else from the boot executable on the disc.
#pragma once
#include <cstdint>
#include <string>

// Registers the text (the executable without its 2048-byte header) at the
// physical address of `text_base`; reports on standard output what was armed
// or that nothing was. Both paths are UTF-8 and may be empty.
void arm_text_image_guard(const std::string& local_exe, uint32_t text_base, const std::string& disc_path);
