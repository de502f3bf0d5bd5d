// Wires host input into the frame loop: fills the neighbour rows of the
// controller port, the host pads and bindings, force feedback and the
// mice with the real functions (each over a copy of the row in force;
// uninstalling puts the previous rows back), and resets what a game start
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
