// Texture-replacement inspection commands: the session's diagnostics, its
// switches and reload, and the uploads holding a VRAM point. A command only
// ever configures the pack folder the session already has (the one the
// player chose); no request names a folder.
#include "textures/hd_texture_commands.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "diagnostics/debug_commands.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "gpu/gpu_render.h"
#include "textures/hd_texture_diag.h"
#include "textures/hd_texture_hooks.h"
#include "textures/hd_texture_session.h"

namespace {

// Two inspection commands read the session and answer in JSON, and one of them can also change it.
// A "hd_textures" request without switches goes straight to the diagnostics reply; with switches
// it is checked, applied to the folder already configured, and answered with the same diagnostics,
// which then show the new state. "hd_uploads" lists the uploads at a VRAM point through a
// temporary text buffer. Each failed check or change sends an error reply and returns, so a
// request is not answered twice.
const char* backend_name(int kind)
{
    return kind == GR_BACKEND_OPENGL ? "opengl" : kind == GR_BACKEND_VULKAN ? "vulkan" : "software";
}

void reply_diag(int id)
{
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    const int backend = gr_backend();
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    r.add(",\"root\":");
    // The surrounding text has no quotes here, so add_string supplies them; a null root is sent as
    // an empty string.
    r.add_string(d.root ? d.root : "");
    r.add(",\"active\":%s,\"replacements\":%s,\"dump\":%s,\"format\":%d,\"backend\":\"%s\","
          "\"replacement_backend_supported\":%s",
          d.active ? "true" : "false", d.replacements ? "true" : "false", d.dump ? "true" : "false", d.format,
          backend_name(backend), backend == GR_BACKEND_OPENGL ? "true" : "false");
    const struct {
        const char* name;
        uint64_t value;
    } counters[] = {
        {"replacement_count", d.replacement_count},     {"draw_queries", d.draw_queries},
        {"matched_draws", d.matched_draws},             {"ready_draws", d.ready_draws},
        {"applied_draws", d.applied_draws},             {"dumped_textures", d.dumped_textures},
        {"pending_dump_sources", d.pending_dump_sources}, {"composition_hits", d.composition_hits},
        {"composition_builds", d.composition_builds},   {"composition_pixels", d.composition_pixels},
        {"gl_uploads", d.gl_uploads},                   {"gl_evictions", d.gl_evictions},
        {"decoded_images", d.decoded_images},           {"decode_evictions", d.decode_evictions},
        {"decoded_bytes", d.decoded_bytes},
    };
    // The cast makes the argument match %llu on platforms where uint64_t is unsigned long.
    for (const auto& c : counters) r.add(",\"%s\":%llu", c.name, (unsigned long long)c.value);
    r.add(",\"diagnostic\":");
    r.add_string(d.diagnostic ? d.diagnostic : "");
    r.send();
}

// The null row marks the end of the table, as registration is given no count; new commands go
// above it.
const DebugCommandRow kRows[] = {
    {"hd_textures", handle_hd_textures},
    {"hd_uploads", handle_hd_uploads},
    {nullptr, nullptr},
};

} // namespace

extern "C" {

void handle_hd_textures(int id, const char* request)
{
    // -1 stands for a switch the request leaves out, so a literal -1 in the request means the
    // same.
    const int replacements = json_get_int(request, "replacements", -1);
    const int dump = json_get_int(request, "dump", -1);
    const int reload = json_get_int(request, "reload", 0);
    if (replacements == -1 && dump == -1 && reload == 0) {
        reply_diag(id);
        return;
    }
    if (replacements < -1 || replacements > 1 || dump < -1 || dump > 1) {
        debug_server_send_error(id, "replacements and dump must be 0 or 1");
        return;
    }
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    // Copied so that the name given to configure does not depend on what d.root points at while
    // the session changes.
    const std::string root = d.root ? d.root : "";
    if (root.empty()) {
        debug_server_send_error(id, "no texture pack is configured; enable the mod and click Play");
        return;
    }
    char error[512] = "";
    // Without "replacements", the dump switch is set first and stays set even if the reload then
    // fails. With it, configure takes both switches at once, and an absent "dump" is filled with
    // the current setting so that it does not change; "reload" is not looked at on that path.
    if (replacements == -1) {
        if (dump >= 0) gpu_hd_textures_set_dump_enabled(dump);
        if (reload && !gpu_hd_textures_reload(error, sizeof error)) {
            debug_server_send_error(id, error);
            return;
        }
    } else if (!gpu_hd_textures_configure(root.c_str(), replacements,
                                          dump >= 0 ? dump : gpu_hd_textures_dump_enabled(), error, sizeof error)) {
        debug_server_send_error(id, error);
        return;
    }
    reply_diag(id);
}

void handle_hd_uploads(int id, const char* request)
{
    const int x = json_get_int(request, "x", 0);
    const int y = json_get_int(request, "y", 0);
    char* buf = static_cast<char*>(malloc(16384));
    if (!buf) {
        debug_server_send_error(id, "oom");
        return;
    }
    // Keeps strlen below valid even if the call writes nothing.
    buf[0] = '\0';
    const unsigned n = gpu_hd_textures_debug_uploads_at(x, y, buf, 16384);
    DebugReply r;
    if (r.begin(id, strlen(buf) + 128)) {
        r.add(",\"count\":%u,\"uploads\":[%s]", n, n ? buf : "");
        r.send();
    }
    free(buf);
}

void hd_texture_commands_install(void) { debug_commands_register(kRows); }

} // extern "C"
