// Puts the launcher behind the host's session row: called by the program's
// main before the host starts, so start-up's launcher step reaches the
// launcher entry.
#pragma once

void launcher_install_host_row(void);
