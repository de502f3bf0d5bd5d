// The in-game menu's way back to the launcher.
#include "host/menu/menu_host_exit.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "core/scheduler.h"
#include "diagnostics/diag_hooks.h"
#include "platform/psx_process.h"

namespace {

// Outlives the guest's run, so start-up's end can still ask for it, and stays set until
// host_menu_exit_reset.
bool s_launcher_requested;

} // namespace

void host_menu_request_launcher(void)
{
    printf("kelvanite: in-game menu -> frontend loop%s\n", "");
    s_launcher_requested = true;
    psx_crash_trace_set_exit_origin("menu_to_launcher");
    psx_request_return_to_lobby();
}

bool host_menu_launcher_requested(void) { return s_launcher_requested; }

// For example, "--no-launcher --x" becomes "--x --launcher". Dropping an old "--launcher" first
// keeps the flag from piling up over repeated relaunches.
std::vector<std::string> host_menu_launcher_args(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (const std::string& a : args)
        if (a != "--no-launcher" && a != "--launcher") out.push_back(a);
    out.push_back("--launcher");
    return out;
}

int host_menu_relaunch_to_launcher(void)
{
    std::vector<std::string> own;
    // The first entry is the program itself and is not passed on. If the arguments can't be read,
    // the list normally holds just "--launcher".
    if (psx_process_own_arguments(own) && !own.empty()) own.erase(own.begin());
    std::string why;
    // Writes out all buffered output before the new instance starts.
    fflush(nullptr);
    if (psx_process_relaunch(host_menu_launcher_args(own), &why)) return 0;
    fprintf(stderr, "kelvanite: cannot return to the launcher: %s\n", why.c_str());
    return 1;
}

void host_menu_exit_reset(void) { s_launcher_requested = false; }
