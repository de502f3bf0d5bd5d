// Title or foreign disc at start-up (see title_disc.h).
#include "host/startup/title_disc.h"

#include <cstdio>

#include "config/game_options.h"
#include "core/psx_game_table.h"
#include "devices/cdrom/cdrom.h"
#include "host/startup/boot_exe_guard.h"
#include "host/startup/disc_resolution.h"
#include "host/startup/startup_state.h"

bool disc_is_foreign(const std::string& disc_path, const std::string& expected_serial)
{
    return !disc_path.empty() && !validate_disc_image(disc_path, expected_serial).serial_matches;
}

void settle_title_for_disc(StartupSession& s)
{
    if (!s.has_title)
        return;
    if (!(cdrom_has_disc() && disc_is_foreign(s.disc_path, s.serial))) {
        arm_text_image_guard(s.title.exe.string(), s.title.load_address, s.disc_path);
        return;
    }
    // the translated code is the title's: with no table every guest PC of the
    // disc's program goes to the interpreter, and no guard is armed over it
    psx_game_table_register(nullptr);
    game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    s.entry_pc = 0;
    std::printf("kelvanite: the disc is not %s (%s): it runs interpreted, without the title's translated code, "
                "text guard, boot entry or game options\n",
                s.title_name.empty() ? "the configured title" : s.title_name.c_str(), s.serial.c_str());
}
