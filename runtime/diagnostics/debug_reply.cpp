// Reply building shared by the diagnostics' command families.
#include "diagnostics/debug_reply.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "diagnostics/debug_server.h"

bool DebugReply::begin(int id, size_t reserve, const char *oom_text)
{
    try {
        text.reserve(reserve);
    } catch (const std::bad_alloc &) {
        debug_server_send_error(id, oom_text);
        return false;
    }
    add("{\"id\":%d,\"ok\":true", id);
    return true;
}

void DebugReply::add(const char *format, ...)
{
    char small[512];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (size_t(n) < sizeof small) {
        text.append(small, size_t(n));
        return;
    }
    const size_t at = text.size();
    text.resize(at + size_t(n) + 1);
    va_start(ap, format);
    vsnprintf(&text[at], size_t(n) + 1, format, ap);
    va_end(ap);
    text.resize(at + size_t(n));
}

void DebugReply::add_string(const char *value)
{
    std::string v = value ? value : "";
    std::string esc(v.size() * 6 + 1, '\0');
    json_escape_string(&esc[0], esc.size(), v.c_str());
    text += '"';
    text += esc.c_str();
    text += '"';
}

void DebugReply::send()
{
    text += '}';
    debug_server_send_line(text.c_str());
}

void debug_reply_members(int id, const char *members)
{
    DebugReply r;
    if (!r.begin(id, strlen(members) + 64)) return;
    if (members[0]) r.add(",%s", members);
    r.send();
}

bool debug_member_addr(const char *request, const char *key, uint32_t *out)
{
    char buf[32];
    if (!json_get_str(request, key, buf, sizeof buf)) return false;
    *out = uint32_t(strtoul(buf, nullptr, 16));
    return true;
}

bool debug_member_u64(const char *request, const char *key, uint64_t *out)
{
    char buf[32];
    if (!json_get_str(request, key, buf, sizeof buf)) return false;
    *out = strtoull(buf, nullptr, 0);
    return true;
}

bool debug_member_text(const char *request, const char *key, char *out, size_t size)
{
    if (!debug_member_present(request, key)) return false;
    return json_get_str(request, key, out, size) != nullptr;
}

bool debug_member_present(const char *request, const char *key)
{
    char buf[2];
    return debug_request_member(request, key, buf, sizeof buf) != DEBUG_MEMBER_ABSENT;
}

int debug_clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

uint64_t debug_member_u64_or(const char *request, const char *key, uint64_t fallback)
{
    uint64_t v = fallback;
    debug_member_u64(request, key, &v);
    return v;
}

void debug_member_addr_filter(const char *request, uint32_t *lo, uint32_t *hi)
{
    *lo = 0;
    *hi = 0xFFFFFFFFu;
    if (debug_member_addr(request, "addr_lo", lo)) *lo &= 0x1FFFFFFFu;
    if (debug_member_addr(request, "addr_hi", hi)) *hi &= 0x1FFFFFFFu;
}

const char *const g_debug_gpr_names[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                           "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                           "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
