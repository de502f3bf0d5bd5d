// Post-effect presets: any bytes parse into a valid chain or fail with a
// message and leave no passes; a valid chain keeps the format's limits.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "gpu/post_preset.h"

namespace {

// Loads every shader argument as its own text so the directives after
// "shader" lines are reached; "builtin:" names go through the real loader.
char* echo_loader(const char* arg, const char* base, char* msg, size_t msg_size)
{
    if (strncmp(arg, "builtin:", 8) == 0) return pfx_builtin_only(arg, base, msg, msg_size);
    if (strlen(arg) >= PFX_LOADER_MSG - 8 && arg[0] == 'x') {
        snprintf(msg, msg_size, "refused '%s'", arg);
        return nullptr;
    }
    return strdup(arg);
}

void check(const PfxChain& c, int ok, const char* msg)
{
    if (!ok) {
        if (c.pass_count != 0 || !msg[0]) abort();
        return;
    }
    if (c.pass_count < 1 || c.pass_count > PFX_MAX_PASSES) abort();
    for (int i = 0; i < c.pass_count; i++) {
        const PfxPass& p = c.passes[i];
        if (!p.shader || !p.name[0] || strlen(p.name) >= PFX_NAME_LEN) abort();
        if (!(p.scale > 0.0f && p.scale <= 4.0f)) abort();
        if (p.input_count < 0 || p.input_count > PFX_MAX_INPUTS) abort();
        if (p.uniform_count < 0 || p.uniform_count > PFX_MAX_UNIFORMS) abort();
        for (int j = 0; j < p.input_count; j++)
            if (p.inputs[j].source < PFX_SRC_HISTORY || p.inputs[j].source >= i) abort();
        for (int j = 0; j < p.uniform_count; j++)
            if (p.uniforms[j].count < 1 || p.uniforms[j].count > 4) abort();
        if (i + 1 < c.pass_count && p.blend != PFX_BLEND_REPLACE) abort();
    }
    const PfxPass& last = c.passes[c.pass_count - 1];
    if (last.scale != 1.0f || last.generated != PFX_GENERATED_RUN) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    char msg[256];
    PfxChain chain;
    for (PfxShaderLoader loader : {echo_loader, static_cast<PfxShaderLoader>(nullptr)}) {
        msg[0] = '\0';
        const int ok = pfx_chain_parse(text.c_str(), "fuzz", loader, "", &chain, msg, sizeof msg);
        check(chain, ok, msg);
        pfx_chain_free(&chain);
    }
    return 0;
}
