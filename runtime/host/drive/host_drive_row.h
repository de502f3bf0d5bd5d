// Installs the CD-ROM drive's entries into the drive's row (a copy of the
// row in force, so the order of installation does not matter).
#pragma once

void host_drive_row_install(void);
