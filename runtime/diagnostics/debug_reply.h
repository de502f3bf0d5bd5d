// The reply text the diagnostics' command families build: the envelope's
// opening, printf-style appends, a reserve that answers "oom" instead of
// failing later, and the member readers for addresses and 64-bit numbers
// those commands share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

struct DebugReply {
    std::string text;
    // Starts {"id":N,"ok":true with room for reserve bytes; false (and the
    // error already sent) when the room cannot be had.
    bool begin(int id, size_t reserve, const char *oom_text = "oom");
    void add(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // A JSON string (escaped) as the next characters.
    void add_string(const char *value);
    size_t size() const { return text.size(); }
    // Closes the object and hands it to the server.
    void send();
};

// The envelope with a subsystem's JSON members (text without braces, may be
// empty) placed right after "ok".
void debug_reply_members(int id, const char *members);

// A member holding an address: hexadecimal after an optional "0x" (a bare
// decimal number is taken as its value). False when absent.
bool debug_member_addr(const char *request, const char *key, uint32_t *out);
// A member holding an unsigned 64-bit number with automatic base ("0x"
// hexadecimal, leading "0" octal). False when absent.
bool debug_member_u64(const char *request, const char *key, uint64_t *out);
// A text member into out (as json_get_str reads it); out keeps its text,
// the default, when the member is absent.
bool debug_member_text(const char *request, const char *key, char *out, size_t size);
// Whether the member is there at all.
bool debug_member_present(const char *request, const char *key);

// v held to lo..hi.
int debug_clamp(int v, int lo, int hi);
// An unsigned 64-bit member (as debug_member_u64), fallback when absent.
uint64_t debug_member_u64_or(const char *request, const char *key, uint64_t fallback);
// The "addr_lo"/"addr_hi" filter of the trace dumps: hexadecimal members
// masked to 29 bits, 0 and 0xFFFFFFFF when absent.
void debug_member_addr_filter(const char *request, uint32_t *lo, uint32_t *hi);
// The guest registers' names in register order, as replies spell them.
extern const char *const g_debug_gpr_names[32];
