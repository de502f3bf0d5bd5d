// The code provider: the small operation table through which the frame
// loop, the inspection server and overlay capture drive overlay
// compilation without knowing the runner behind it. There is one provider,
// "gcc", which forwards to the autocompile runner's row; until the runner
// installs its row every operation answers "nothing configured, nothing
// running". Emulation thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct code_provider_ops {
    const char* name;
    // nonzero when a compile command is configured
    int32_t (*configured)(void);
    // starts a compile run when possible; nonzero when one started
    int32_t (*request)(void);
    // nonzero while a run is in progress
    int32_t (*busy)(void);
    // once per frame on the emulation thread
    void (*poll)(void);
} code_provider_ops;

// What the autocompile runner offers the provider; every slot must be set.
typedef struct code_provider_runner {
    int32_t (*configured)(void);
    int32_t (*request)(void);
    int32_t (*busy)(void);
    void (*poll)(void);
} code_provider_runner;

// The runner installs its row (it must outlive the process); null, or a
// row with an empty slot, puts the neutral row back.
void code_provider_set_runner(const code_provider_runner* row);
void code_provider_reset_runner(void);

// The active provider, never null (valid before code_provider_init too).
const code_provider_ops* code_provider_active(void);
// Resolves the compiler back end again (overlay_backend_resolve) and makes
// the one provider active. Start-up calls it after configuring the runner.
void code_provider_init(const char* wanted, int32_t gcc_available);

#ifdef __cplusplus
}
#endif
