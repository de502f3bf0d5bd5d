// Compatibility check of a state blob's header against this build: every
// mismatch becomes one short reason text.
#include <stdio.h>
#include <string.h>

#include "psx_memory.h"
#include "state/boot_state_internal.h"

using namespace boot_state;

namespace {

// Adds ",reason" (no comma when empty) as far as it fits; nothing when the
// text there leaves no room for one more character.
void append_reason(char* buf, size_t size, const char* fmt, uint32_t a, uint32_t b, uint32_t c = 0)
{
    char text[96];
    snprintf(text, sizeof text, fmt, a, b, c);
    if (!buf || size == 0)
        return;
    size_t used = strnlen(buf, size);
    // Requires room for the comma and the terminator. With size 16 and 5 characters present, the
    // comma makes used 6 and room 9, so at most 9 characters are copied and the terminator lands
    // at index 15 or earlier.
    if (used + 1 >= size)
        return;
    if (used > 0)
        buf[used++] = ',';
    const size_t room = size - 1 - used;
    const size_t take = strlen(text) < room ? strlen(text) : room;
    memcpy(buf + used, text, take);
    buf[used + take] = 0;
}

} // namespace

extern "C" int boot_state_check_buffer(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id,
                                       char* reason, size_t reason_size)
{
    // append_reason measures the text already there, so the buffer must be a valid empty string
    // before the first reason.
    if (reason && reason_size)
        reason[0] = 0;
    if (!blob || size < BOOT_STATE_HEADER_BYTES) {
        append_reason(reason, reason_size, "missing_or_truncated", 0, 0);
        return 0;
    }
    if (size > BOOT_STATE_MAX_BYTES) {
        append_reason(reason, reason_size, "too_large", 0, 0);
        return 0;
    }
    uint32_t h[9];
    for (int i = 0; i < 9; ++i)
        h[i] = get_u32(blob + 4 * i);

    bool bad = false;
    // A wrong magic does not end the check, so the later mismatches are reported along with it.
    if (h[0] != BOOT_STATE_MAGIC) {
        append_reason(reason, reason_size, "magic=%08X(want %08X)", h[0], BOOT_STATE_MAGIC);
        bad = true;
    }
    const uint32_t cookie = boot_state_layout_cookie();
    if (h[8] != cookie) {
        // The layout cookie XORs in the RAM8 constant when 8 MiB of RAM is active. If toggling
        // that constant makes the cookies equal, RAM size is the sole difference, and the blob's
        // size must be the opposite of this machine's: here = 8 means the blob has 2.
        if ((h[8] ^ BOOT_STATE_RAM8_COOKIE) == cookie) {
            const uint32_t here = psx_ram_8mb_active() ? 8u : 2u;
            append_reason(reason, reason_size, "main_ram=%uMiB(want %uMiB)", here == 8 ? 2u : 8u, here);
        } else {
            append_reason(reason, reason_size, "enhancement_memory_layout_or_execution_profile", 0, 0);
        }
        // A layout mismatch is final: version and identity fields are not compared, but a magic
        // reason added earlier stays in the text.
        return 0;
    }
    if (h[1] < BOOT_STATE_VERSION_MIN || h[1] > BOOT_STATE_VERSION) {
        append_reason(reason, reason_size, "version=%u(want %u..%u)", h[1], BOOT_STATE_VERSION_MIN,
                      BOOT_STATE_VERSION);
        bad = true;
    }
    const struct {
        uint32_t stored, want;
        const char* fmt;
    } fields[] = {
        {h[2], bios_id, "bios=%08X(want %08X)"},
        {h[3], entry_id, "entry=%08X(want %08X)"},
        {h[4], BOOT_STATE_CODEGEN_HASH, "codegen_hash=%08X(want %08X)"},
        {h[5], BOOT_STATE_ABI, "abi_tag=%d(want %d)"},
        {h[6], BOOT_STATE_CODEGEN_VERSION, "codegen_ver=%u(want %u)"},
    };
    // Collects every differing field instead of stopping at the first, giving for example
    // "bios=...,entry=...".
    for (const auto& f : fields) {
        if (f.stored != f.want) {
            append_reason(reason, reason_size, f.fmt, f.stored, f.want);
            bad = true;
        }
    }
    return bad ? 0 : 1;
}
