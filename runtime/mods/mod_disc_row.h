// The drive's row of the mod runtime: installed while the committed plan
// changes the disc (writes, overlays, extents or audio tracks), the neutral
// row otherwise.
#pragma once

// Puts the row in or takes it out after the plan or its additions changed.
void mod_disc_row_update();
bool mod_disc_row_installed();
