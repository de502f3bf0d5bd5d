// The one code provider, "gcc", forwarding to the autocompile runner's row.
#include "overlay/code_provider.h"

#include "overlay/overlay_backend.h"

namespace {

int32_t neutral_zero(void) { return 0; }
void neutral_poll(void) {}

const code_provider_runner kNeutral = {neutral_zero, neutral_zero, neutral_zero, neutral_poll};
const code_provider_runner* s_runner = &kNeutral;

int32_t gcc_configured(void) { return s_runner->configured(); }
int32_t gcc_request(void) { return s_runner->request(); }
int32_t gcc_busy(void) { return s_runner->busy(); }
void gcc_poll(void) { s_runner->poll(); }

const code_provider_ops s_gcc = {"gcc", gcc_configured, gcc_request, gcc_busy, gcc_poll};
// statically set: callers may ask before start-up initialises the provider
const code_provider_ops* s_provider = &s_gcc;

} // namespace

extern "C" {

void code_provider_set_runner(const code_provider_runner* row)
{
    const bool whole = row && row->configured && row->request && row->busy && row->poll;
    s_runner = whole ? row : &kNeutral;
}

void code_provider_reset_runner(void) { s_runner = &kNeutral; }

const code_provider_ops* code_provider_active(void) { return s_provider; }

void code_provider_init(const char* wanted, int32_t gcc_available)
{
    overlay_backend_resolve(wanted, gcc_available);
    s_provider = &s_gcc;
}

} // extern "C"
