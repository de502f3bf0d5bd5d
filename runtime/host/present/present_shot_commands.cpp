// "present_shot" and "present_shot_seq" for the inspection server.
#include "host/present/present_shot_commands.h"

#include <stdio.h>

#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "host/present/present_shot.h"

extern "C" {

void handle_present_shot(int id, const char* request)
{
    char path[512];
    if (!json_get_str(request, "path", path, sizeof path)) snprintf(path, sizeof path, "%s", "psx_present_shot.png");
    char why[160];
    if (!present_shot_path_allowed(path, why, sizeof why)) {
        // the folder rule's own reason: a client cannot write elsewhere
        debug_server_send_error(id, why);
        return;
    }
    const uint32_t seq = present_shot_seq();
    if (!present_shot_request(path)) {
        debug_server_send_error(id, "present_shot unavailable (headless, or the Vulkan backend which has no present "
                                    "readback)");
        return;
    }
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"staged\":true,\"seq\":%u}", id, escaped, seq);
}

void handle_present_shot_seq(int id, const char* request)
{
    (void)request;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"seq\":%u,\"wrote\":%d}", id, present_shot_seq(),
                          present_shot_ok() ? 1 : 0);
}

const DebugCommandRow g_host_present_shot_commands[] = {
    {"present_shot", handle_present_shot},
    {"present_shot_seq", handle_present_shot_seq},
    {nullptr, nullptr},
};

void present_shot_commands_install(void) { debug_commands_register(g_host_present_shot_commands); }

} // extern "C"
