// Wires host input into the frame loop: fills the frame's neighbour rows
// for the host pads, keyboard bindings, mice, rumble and force feedback,
// shortcuts and the controller port with the real functions (keeping every
// other row of the table in force as it was), and resets what a game start
// resets. Emulation thread.
#pragma once

void host_input_install(void);
// Puts back the rows that were in force before the install.
void host_input_uninstall(void);

// What every game start clears of host input: mod controller sources, pad
// transforms, presentation policies and mode overrides, session keyboard
// bindings, direct shortcuts, mod rumble requests, the player-1 button
// claim and the local mouse policy.
void host_input_game_start_reset(void);
// Closes both ports' gamepads and releases the mice (shut-down).
void host_input_shutdown(void);
