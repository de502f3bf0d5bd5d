// The translator's inspection views as compact JSON: counters, a reload,
// the VRAM patches, the glyph labels and the capture store.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/xlate/text_xlate.h"
#include "host/xlate/text_xlate_state.h"

namespace {

// Text into a fixed buffer, counted as snprintf counts: n may pass size.
struct JsonOut {
    // text_xlate_debug_json builds this record only for a non-null buf with size of at least 1,
    // and put relies on both.
    char *buf;
    int size;
    int n = 0;

    // Room includes the terminator's byte: with size 16 and n 10 it is 6, so five more characters
    // and the NUL fit.
    int room() const { return n < size ? size - n : 0; }
    void put(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        const int room_now = room();
        char scratch[1];
        // A full buffer still goes through vsnprintf, with a size of 0, because its return value
        // is the length that n must grow by. The scratch byte only supplies a valid pointer and is
        // not written.
        const int k = std::vsnprintf(room_now > 0 ? buf + n : scratch, room_now > 0 ? size_t(room_now) : 0, fmt, ap);
        va_end(ap);
        // A negative result is a formatting error and adds nothing, so n cannot move backwards.
        if (k > 0) n += k;
    }
    void str(const std::string &s) {
        put("\"");
        // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would compare below
        // 0x20 and be escaped instead of passing through unchanged.
        for (const unsigned char c : s) {
            if (c == '"' || c == '\\')
                put("\\%c", c);
            else if (c < 0x20)
                put("\\u%04x", c);
            else
                put("%c", c);
        }
        put("\"");
    }
};

const char *tf(bool b) { return b ? "true" : "false"; }

void stats(XlateState &s, JsonOut &o) {
    size_t glyph_patched = 0, msg_patched = 0;
    uint64_t vram_applied = 0;
    // Each patched flag adds 0 or 1, so the sum is the number of labels already patched.
    for (const XlateGlyphLabel &l : s.t.glyph_labels) glyph_patched += l.patched;
    for (const XlateMsgInplace &m : s.t.msg_inplace) msg_patched += m.patched;
    for (const XlateVramPatch &p : s.t.vram_patches) vram_applied += p.applied;
    o.put("{\"lang\":");
    o.str(s.lang);
    o.put(",\"apply\":%s,\"capture\":%s,\"table_entries\":%zu,\"distinct_captured\":%zu,\"calls\":%llu,"
          "\"hits\":%llu,\"glyph_labels\":%zu,\"glyph_patched\":%zu,\"glyph_pending\":%d,\"vram_patches\":%zu,"
          "\"vram_applied\":%llu,\"msg_inplace\":%zu,\"msg_inplace_patched\":%zu,\"msg_inplace_pending\":%d}",
          tf(s.apply_armed), tf(s.capture_on), s.t.table.size(), s.inv.size(), (unsigned long long)s.calls.load(),
          (unsigned long long)s.hits.load(), s.t.glyph_labels.size(), glyph_patched, s.glyph_pending.load(),
          s.t.vram_patches.size(), (unsigned long long)vram_applied, s.t.msg_inplace.size(), msg_patched,
          s.msg_inplace_pending.load());
}

void vpatch(XlateState &s, JsonOut &o) {
    // The forced pass ignores the rectangle, hence the zeros. It runs before the list is written,
    // so the counters below are read after it.
    const int now = s.apply_armed ? xlate_vram_patches_apply_locked(s, 0, 0, 0, 0, true) : 0;
    o.put("{\"applied_now\":%d,\"patches\":[", now);
    bool first = true;
    for (const XlateVramPatch &p : s.t.vram_patches) {
        // A row starts only with at least 160 bytes of room, which leaves space to close the
        // array.
        if (o.n >= o.size - 159) break;
        o.put("%s{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"applied\":%llu}", first ? "" : ",", p.x, p.y, p.w, p.h,
              (unsigned long long)p.applied);
        first = false;
    }
    o.put("]}");
}

void glyph(XlateState &s, JsonOut &o) {
    o.put("[");
    bool first = true;
    for (const XlateGlyphLabel &l : s.t.glyph_labels) {
        // With size 1024 the last row can start at n = 768.
        if (o.n >= o.size - 255) break;
        o.put("%s{\"addr\":\"%08x\",\"width\":%u,\"patched\":%s,\"en\":", first ? "" : ",", l.addr, l.width,
              tf(l.patched));
        o.str(l.text);
        o.put("}");
        first = false;
    }
    o.put("]");
}

void captured(XlateState &s, JsonOut &o, bool todo) {
    o.put("[");
    bool first = true;
    // The map has no fixed order, so rows may come in a different order after the store changes.
    for (const auto &kv : s.inv) {
        const XlateCaptured &c = kv.second;
        if (todo && c.xl) continue;
        if (o.n >= o.size - 511) break;
        o.put("%s{\"hash\":\"%016llx\",\"addr\":\"%08x\",\"pc\":\"%08x\",\"ra\":\"%08x\",\"len\":%u,\"count\":%llu,"
              "\"term\":\"%s\",\"xl\":%s,\"hex\":\"",
              first ? "" : ",", (unsigned long long)kv.first, c.addr, c.pc, c.ra, unsigned(c.len),
              (unsigned long long)c.count, c.term == 2 ? "ffff" : "nul", tf(c.xl));
        // The len above is the whole record's length, while the hex covers just the copied prefix
        // of at most 96 bytes. Four bytes of room hold the two digits and the NUL.
        for (uint32_t i = 0; i < c.copied && o.room() >= 4; ++i) o.put("%02x", c.text[i]);
        o.put("\"}");
        first = false;
    }
    o.put("]");
}

} // namespace

int text_xlate_debug_json(const char *what, char *buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    XlateState &s = xlate_state();
    const char *view = what ? what : "stats";
    JsonOut o{buf, size};
    // Taken before the view is chosen, since both the reload and the forced patch pass require the
    // caller to hold the mutex.
    std::lock_guard<std::mutex> lock(s.mtx);
    if (std::strcmp(view, "reload") == 0) {
        xlate_load_tables_locked(s);
        o.put("{\"reloaded\":true,\"entries\":%zu}", s.t.table.size());
    } else if (std::strcmp(view, "stats") == 0) {
        stats(s, o);
    } else if (std::strcmp(view, "vpatch") == 0) {
        vpatch(s, o);
    } else if (std::strcmp(view, "glyph") == 0) {
        glyph(s, o);
    } else {
        // An unknown view name also lands here and gets the unfiltered store.
        captured(s, o, std::strcmp(view, "todo") == 0);
    }
    return o.n;
}
