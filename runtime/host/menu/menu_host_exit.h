// The in-game menu's way back to the launcher, as the host pause service
// carries it out. It does not take the netplay lobby's short path: the
// guest leaves the scheduler, start-up's normal end runs (exit trace,
// orderly shut-down with the overlay captures written) and the program then
// starts again with its launcher.
#pragma once

#include <string>
#include <vector>

// Back to the launcher: prints the notice, remembers the request and asks
// the scheduler to leave the guest.
void host_menu_request_launcher(void);
bool host_menu_launcher_requested(void);
// Start-up's normal end calls this after its shut-down when the launcher was
// asked for: starts the program with its launcher and returns 0, or returns
// 1 (after saying why) when it cannot be started.
int host_menu_relaunch_to_launcher(void);
// The arguments of that new instance: `args` (without argv[0]) with
// "--no-launcher" dropped and "--launcher" added once.
std::vector<std::string> host_menu_launcher_args(const std::vector<std::string>& args);

void host_menu_exit_reset(void);
