// The neutral row of state_neighbours.h: no front end to tell, no texture
// pack resident, no mod hook running, save states allowed, no mod digest.
#include "state/state_neighbours.h"

#include "platform/psx_clock.h"

namespace {

void no_notify(int, int, int) {}
void no_refusal(int, int, const char*) {}
void nothing() {}
int no_residency(uint8_t** data, size_t* size)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    return 0;
}
int refuse_residency(const uint8_t*, size_t) { return 0; }
int no() { return 0; }
int yes() { return 1; }
uint32_t no_digest() { return 0; }
uint64_t host_ms() { return psx_host_mono_ms(); }
void no_osd(const char*, int) {}
void no_label(int, char* buffer, size_t size)
{
    if (buffer && size)
        buffer[0] = 0;
}

const PsxStateNeighbours kNeutral = {
    no_notify, no_refusal, nothing, no_residency, refuse_residency, no, yes, no, no_digest, host_ms, no_osd, no_label,
    no, nothing,
};

} // namespace

extern "C" {

const PsxStateNeighbours* g_psx_state_nb = &kNeutral;

void psx_state_neighbours_set(const PsxStateNeighbours* row) { g_psx_state_nb = row ? row : &kNeutral; }
void psx_state_neighbours_reset(void) { g_psx_state_nb = &kNeutral; }
const PsxStateNeighbours* psx_state_neighbours_neutral(void) { return &kNeutral; }

} // extern "C"
