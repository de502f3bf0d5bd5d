// The host's master volume in percent (0..100), which the audio output
// applies to every sample and the volume hotkeys step by 5. The volume bar
// that shows a step comes with the on-screen display.
#pragma once

int host_volume_get(void);
void host_volume_set(int percent); // clamped to 0..100
int host_volume_adjust(int delta); // the new volume
// Installs the volume's entries into the frame's row.
void host_volume_row_install(void);
