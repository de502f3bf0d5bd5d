// "mod_cmd" and "mod_counters": native mod commands by name, and the
// counters mods keep, for the inspection server.
#include "mods/mod_commands.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "core/diag_sink.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "mods/mod_services.h"

namespace {

// Answers two requests of the inspection server, both reached through the table at the end, which
// pairs a command name with its handler. One handler checks the request's fields, runs a
// registered mod command and sends back its result and reply text; the other takes a snapshot of
// the counters and builds one JSON line from it. Text that comes from mods goes through one of two
// helpers first, so that a quote or a control character in it does not end a JSON string early.
constexpr size_t kReplyEscapedMax = 2046;

// Quote and backslash escaped, a newline as \n, other control characters
// dropped; at most kReplyEscapedMax characters, never half an escape.
std::string escape_reply(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = (unsigned char)*p;
        const char* piece = nullptr;
        char one[2] = {char(c), 0};
        if (c == '"') piece = "\\\"";
        else if (c == '\\') piece = "\\\\";
        else if (c == '\n') piece = "\\n";
        else if (c < 32) continue;
        else piece = one;
        // Tested before appending, so an escape goes in whole or not at all: at 2045 characters a
        // quote, which needs two, ends the loop, while a plain letter still fits.
        if (out.size() + strlen(piece) > kReplyEscapedMax) break;
        out += piece;
    }
    return out;
}

// A counter's name without quotes, backslashes or control characters.
std::string clean_name(const char* name)
{
    std::string out;
    for (const char* p = name ? name : ""; *p && out.size() < 94; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c == '"' || c == '\\' || c < 32) continue;
        out += char(c);
    }
    return out;
}

} // namespace

extern "C" {

void handle_mod_cmd(int id, const char* request)
{
    char name[64];
    if (!json_get_str(request, "name", name, sizeof name) || !name[0]) {
        debug_server_send_error(id, "name required");
        return;
    }
    char args[1024];
    // Arguments are optional: without them the command runs with an empty string.
    if (!json_get_str(request, "args", args, sizeof args))
        args[0] = 0;
    if (!psx_mod_command_registered(name)) {
        debug_server_send_error(id, "unknown mod command");
        return;
    }
    char reply[1024];
    // A command that writes no reply is then reported with an empty one.
    reply[0] = 0;
    const int result = psx_mod_run_command(name, args, reply, int(sizeof reply));
    // "ok" only says that the command was run; its own outcome is in "result".
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"result\":%d,\"reply\":\"%s\"}\n", id, result,
                          escape_reply(reply).c_str());
}

void handle_mod_counters(int id, const char*)
{
    const char* names[PSX_MOD_COUNTERS_MAX];
    uint64_t values[PSX_MOD_COUNTERS_MAX], frames[PSX_MOD_COUNTERS_MAX], overflow = 0;
    int n = psx_mod_counters_snapshot(names, values, frames, PSX_MOD_COUNTERS_MAX, &overflow);
    // The count is used as an index below, so it must not pass the arrays' length.
    if (n > PSX_MOD_COUNTERS_MAX)
        n = PSX_MOD_COUNTERS_MAX;
    std::string text;
    try {
        text.reserve(size_t(n) * 160 + 128);
    } catch (const std::bad_alloc&) {
        debug_server_send_error(id, "alloc failed");
        return;
    }
    char line[256];
    snprintf(line, sizeof line, "{\"id\":%d,\"ok\":true,\"frame\":%llu,\"counters\":[", id,
             (unsigned long long)s_frame_count);
    text += line;
    for (int i = 0; i < n; ++i) {
        snprintf(line, 161, "%s{\"name\":\"%s\",\"count\":%llu,\"last_frame\":%llu}", i ? "," : "",
                 clean_name(names[i]).c_str(), (unsigned long long)values[i], (unsigned long long)frames[i]);
        text += line;
    }
    snprintf(line, sizeof line, "],\"overflow\":%llu}", (unsigned long long)overflow);
    text += line;
    debug_server_send_line(text.c_str());
}

// The header declares this array without a length, so the null row marks its end.
const DebugCommandRow g_mod_debug_commands[] = {
    {"mod_counters", handle_mod_counters},
    {"mod_cmd", handle_mod_cmd},
    {nullptr, nullptr},
};

} // extern "C"
