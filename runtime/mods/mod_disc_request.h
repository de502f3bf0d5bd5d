// A plug-in's disc requests: during its activation a plug-in may name a
// provider that the host asks once per frame which disc (1-based) it wants
// in the drive. Kept until the next session or plan; emulation thread only.
#pragma once

extern "C" {
// Fills *armed (the request is meant now) and returns the disc, 0 for none.
typedef int (*PsxModDiscRequestProvider)(int* armed);
// Null clears; a provider is kept only while a plan plug-in's activation
// runs outside netplay, with that plug-in as its owner.
void psx_mod_set_disc_request_provider(PsxModDiscRequestProvider provider);
// The host's per-frame question: the provider's answer in its owner's
// context, or 0 (armed 0) without a provider, a live plan, or a started
// game, and in netplay.
int mod_runtime_disc_request(int* armed);
}

namespace KelvaniteV4 {
void mod_disc_request_clear();
}
