// The start-up decision on a disc that is not the configured title's: it
// boots through the BIOS like any disc and runs interpreted, and nothing of
// the title that presumes the title's code in RAM applies to it (the
// translated game code with its text guard, the boot entry, the game
// options). A disc of the title arms the text guard as before.
#pragma once
#include <string>

struct StartupSession;

// True when the title expects a boot serial for this disc (game.toml) and
// the disc does not carry it.
bool disc_is_foreign(const std::string& disc_path, const std::string& expected_serial);

// Step 26's last part, after the disc is mounted: the text guard for the
// title's disc, else the title's translated code and its RAM-bound settings
// dropped for the session.
void settle_title_for_disc(StartupSession& s);
