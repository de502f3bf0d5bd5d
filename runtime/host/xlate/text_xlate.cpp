// The translator's loader, language choice and run-time replacement: the
// dispatch hook rewrites argument registers that point at translated
// records, retries the fixed-address patches every 512th call and keeps
// untranslated records for translators; the upload hook swaps VRAM
// rectangles. Hooks are in place only while there is work for them.
#include "host/xlate/text_xlate.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "config/host_paths.h"
#include "config/psx_switches.h"
#include "core/dirty_ram.h"
#include "diagnostics/diag_neighbours.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "host/xlate/text_xlate_sjis.h"
#include "host/xlate/text_xlate_state.h"
#include "psx_memory.h"

// Swaps the game's text for translations while it runs, in emulated RAM, argument registers and
// VRAM. text_xlate_init and text_xlate_set_language choose folder and language, load the tables
// and let refresh_hooks install or remove the hooks. The dispatch hook then sends four registers
// through argument_step, which reads and hashes a record for capture and replace. They share one
// XlateState: tables and captured records are used under its mutex, while flags and counters are
// atomics, so a hook can return early without locking. Functions named _locked need the mutex
// held; the passes, capture and replace take it themselves and would deadlock if it were.
XlateState &xlate_state() {
    static XlateState s;
    return s;
}

namespace {

constexpr uint32_t kScratchBelowSp = 0x900;
constexpr uint32_t kScratchSpan = 0x203;
constexpr uint32_t kPassEvery = 512;

const GpuTextHooks kUploadHook = {text_xlate_vram_upload};

// The hooks follow the flags: a run without a table (and without capture)
// keeps the trace's and the upload's own cost.
void refresh_hooks(XlateState &s) {
    // Call this after a change to the flags or the patch count, since the hooks installed depend
    // on them. Capture alone needs the dispatch hook; the upload hook also needs a VRAM patch to
    // apply.
    const bool armed = s.apply_armed.load(std::memory_order_relaxed);
    const bool dispatch = armed || s.capture_on.load(std::memory_order_relaxed);
    diag_nb_set_text_xlate_on_dispatch(dispatch ? text_xlate_on_dispatch : nullptr);
    gpu_set_text_hooks(armed && s.vram_patch_n.load(std::memory_order_relaxed) > 0 ? &kUploadHook : nullptr);
}

// The second mask drops the segment bits, so 0x80012345 and 0xA0012345 reach the same byte; the
// RAM mask folds the address into the buffer.
uint8_t *ram_at(uint32_t address) { return g_psx_ram + (address & g_psx_ram_mask & 0x1FFFFFFFu); }
uint8_t ram_byte(uint32_t address) { return *ram_at(address); }
void ram_put(uint32_t address, uint8_t v) { *ram_at(address) = v; }

bool ram_equals(uint32_t address, const std::vector<uint8_t> &bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        if (ram_byte(address + uint32_t(i)) != bytes[i]) return false;
    return true;
}

// Written text that is not changed game code.
void bless(uint32_t address, uint32_t len) {
    // Takes the bytes from RAM itself, so the write has to come first.
    dirty_ram_text_bless(address & g_psx_ram_mask & 0x1FFFFFFFu, ram_at(address), len);
}

void write_bytes(uint32_t address, const std::vector<uint8_t> &bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) ram_put(address + uint32_t(i), bytes[i]);
}

void pad_spaces(std::vector<uint8_t> &out, size_t limit) {
    // The pair is the Shift-JIS full-width space 0x8140, low byte first. Only whole characters are
    // added: with a limit of 7 the padding stops at 6 bytes.
    while (out.size() + 2 <= limit) {
        out.push_back(0x40);
        out.push_back(0x81);
    }
}

void glyph_pass(XlateState &s) {
    std::lock_guard<std::mutex> lock(s.mtx);
    // Counted afresh in each pass. Once it is stored as 0, the dispatch hook stops calling the
    // pass until tables are loaded again.
    int32_t pending = 0;
    for (XlateGlyphLabel &l : s.t.glyph_labels) {
        // Entries with nothing to write are not counted, or they would keep the pass running for
        // good.
        if (l.patched || l.text.empty() || l.width == 0) continue;
        const bool fits = sj_in_range(l.addr) && sj_in_range(l.addr + l.width - 1) && l.width >= l.src.size();
        // The source text has to be in RAM before it is overwritten. Until the game has put it
        // there the label stays pending and is tried again in a later round.
        if (!fits || !ram_equals(l.addr, l.src)) {
            ++pending;
            continue;
        }
        // Codes are two bytes long, so an odd width loses its last byte: 9 becomes 8.
        const size_t w = l.width & ~1u;
        std::vector<uint8_t> codes, out;
        sj_convert(l.text, SjForm::Label, true, codes);
        // Cuts at a whole code: five codes in a width of 8 leave the first four. The padding then
        // covers what is left of the original label.
        for (size_t i = 0; i + 1 < codes.size() && out.size() + 2 <= w; i += 2) {
            out.push_back(codes[i]);
            out.push_back(codes[i + 1]);
        }
        pad_spaces(out, w);
        if (out.empty()) {
            ++pending;
            continue;
        }
        write_bytes(l.addr, out);
        bless(l.addr, uint32_t(out.size()));
        // From here on the label is skipped until the tables are loaded again.
        l.patched = true;
    }
    s.glyph_pending.store(pending, std::memory_order_relaxed);
}

void msg_inplace_pass(XlateState &s) {
    std::lock_guard<std::mutex> lock(s.mtx);
    int32_t pending = 0;
    for (XlateMsgInplace &m : s.t.msg_inplace) {
        if (m.patched || m.text.empty() || m.src.empty()) continue;
        const uint32_t len = uint32_t(m.src.size());
        if (!sj_in_range(m.addr) || !sj_in_range(m.addr + len - 1) || !ram_equals(m.addr, m.src)) {
            ++pending;
            continue;
        }
        std::vector<uint8_t> out;
        sj_convert(m.text, SjForm::Message, true, out);
        while (out.size() > len) out.resize(out.size() >= 2 ? out.size() - 2 : 0);
        // Padding brings the text to the source's length, so the terminator lands behind it: 8
        // bytes of text for a 12 byte source get two spaces and the terminator at addr + 12.
        // Without a terminator the rest of the source stays as it is.
        if (m.term != XLATE_TERM_NONE) pad_spaces(out, len);
        write_bytes(m.addr, out);
        const uint32_t end = m.addr + uint32_t(out.size());
        if (m.term == XLATE_TERM_FFFF) {
            if (sj_in_range(end)) ram_put(end, 0xFF);
            if (sj_in_range(end + 1)) ram_put(end + 1, 0xFF);
        } else if (m.term == XLATE_TERM_NUL && sj_in_range(end)) {
            ram_put(end, 0x00);
        }
        // The two extra bytes cover the terminator.
        bless(m.addr, uint32_t(out.size()) + 2);
        m.patched = true;
    }
    s.msg_inplace_pending.store(pending, std::memory_order_relaxed);
}

void msg_sep_pass(XlateState &s) {
    std::lock_guard<std::mutex> lock(s.mtx);
    int32_t pending = 0;
    for (XlateMsgSep &sep : s.t.msg_seps) {
        if (sep.done) continue;
        // The full-width space is itself the check that the expected text is there; it turns into
        // an FF FF terminator. As this pass runs after msg_inplace_pass, it can find padding
        // written in the same round.
        if (sj_in_range(sep.addr) && sj_in_range(sep.addr + 1) && ram_byte(sep.addr) == 0x40 &&
            ram_byte(sep.addr + 1) == 0x81) {
            ram_put(sep.addr, 0xFF);
            ram_put(sep.addr + 1, 0xFF);
            bless(sep.addr, 2);
            sep.done = true;
        } else {
            ++pending;
        }
    }
    s.msg_sep_pending.store(pending, std::memory_order_relaxed);
}

bool allow_nul(XlateState &s) {
    int v = s.allow_nul.load(std::memory_order_relaxed);
    // -1 means the switch has not been read. The answer is then kept, so the hook does not look
    // the switch up for every record.
    if (v < 0) {
        const char *text = psx_switch_text(PSX_SW_XLATE_ALLOW_NUL);
        v = (text && text[0] == '1') ? 1 : 0;
        s.allow_nul.store(v, std::memory_order_relaxed);
    }
    return v != 0;
}

// A single control byte below 0x20 (but line feed and 0x10) outside a
// two-byte character: the record is not plain text.
bool has_blocking_control(const uint8_t *rec, uint32_t len) {
    for (uint32_t i = 0; i < len; ++i) {
        const uint8_t c = rec[i];
        if (sj_lead(c)) {
            if (i + 1 == len) return false;
            // Stepping over the trail byte keeps it from being taken for the lead of another
            // character.
            if (sj_trail(rec[i + 1])) ++i;
        } else if (c < 0x20 && c != 0x0A && c != 0x10) {
            return true;
        }
    }
    return false;
}

void capture(XlateState &s, uint32_t a, const uint8_t *rec, uint32_t len, uint8_t term, uint64_t hash, uint32_t pc,
             uint32_t ra) {
    // the byte before must end a string, else a points into one
    if (sj_in_range(a - 1)) {
        const uint8_t before = ram_byte(a - 1);
        // A single 0xFF is not enough, as that terminator is two bytes long. When no byte before
        // `a` is in range, the test is passed over.
        if (before != 0x00 && !(before == 0xFF && sj_in_range(a - 2) && ram_byte(a - 2) == 0xFF)) return;
    }
    if (!sj_capture_worthy(rec, len)) return;
    std::lock_guard<std::mutex> lock(s.mtx);
    auto it = s.inv.find(hash);
    if (it != s.inv.end()) {
        XlateCaptured &c = it->second;
        // A known record only updates its count and where it was last seen; its text stays as
        // first captured.
        ++c.count;
        c.addr = a;
        c.pc = pc;
        c.ra = ra;
        return;
    }
    // The limit holds back new records only, since known ones have returned above.
    if (s.inv.size() >= kXlateCaptureMax) return;
    XlateCaptured c{};
    // Long records keep just their first bytes, while len holds the full length.
    c.copied = uint8_t(len < kXlateCaptureBytes ? len : kXlateCaptureBytes);
    for (uint32_t i = 0; i < c.copied; ++i) c.text[i] = rec[i];
    c.len = uint16_t(len);
    c.addr = a;
    c.pc = pc;
    c.ra = ra;
    c.count = 1;
    c.term = term;
    c.xl = s.t.table.count(hash) != 0;
    s.inv.emplace(hash, c);
}

// The translation of the record below the caller's stack; true when the
// register now points at it.
bool replace(XlateState &s, CPUState *cpu, int reg, const uint8_t *rec, uint32_t len, uint8_t term, uint64_t hash) {
    // buffers kept across calls: the hook allocates only while they grow
    thread_local std::vector<uint8_t> form, out;
    form.clear();
    out.clear();
    uint8_t entry_term;
    {
        // The lock lasts until the text has been copied into `form`, because a reload on another
        // thread could replace the table that `it` points into.
        std::lock_guard<std::mutex> lock(s.mtx);
        const auto it = s.t.table.find(hash);
        if (it == s.t.table.end()) return false;
        if (term != XLATE_TERM_FFFF && !allow_nul(s) && has_blocking_control(rec, len)) return false;
        entry_term = it->second.term;
        sj_transcode(it->second.text, form);
    }
    if (form.empty()) return false;
    // The table's terminator wins unless it is NUL; then the one found in RAM decides. An entry
    // with NUL for a record ending in FF FF keeps FF FF.
    const uint8_t eff = entry_term != XLATE_TERM_NUL ? entry_term : term;
    for (const uint8_t c : form) {
        // The translation's control bytes become two-byte codes stored low byte first: 0xFFFE for
        // a line feed, 0xFC30 for 0x0C and 0xFC10 for 0x0D.
        if (c == 0x0A) {
            if (eff == XLATE_TERM_FFFF) out.insert(out.end(), {0xFE, 0xFF});
        } else if (c == 0x0C) {
            out.insert(out.end(), {0x30, 0xFC});
        } else if (c == 0x0D) {
            out.insert(out.end(), {0x10, 0xFC});
        } else {
            out.push_back(c);
        }
    }
    const uint32_t sp = cpu->gpr[29];
    // Register 29 is the MIPS stack pointer. The start is rounded down to a multiple of 8: sp
    // 0x801FFF04 less 0x900 is 0x801FF604, so the text goes to 0x801FF600.
    const uint32_t at = (sp - kScratchBelowSp) & ~7u;
    // These tests come before the first write, so a refusal leaves RAM and the register untouched.
    if (out.size() > kSjRecordMax || sp <= 0x80000FFFu || !sj_in_range(sp - kScratchBelowSp) ||
        !sj_in_range(at + uint32_t(out.size()) + 2))
        return false;
    write_bytes(at, out);
    const uint32_t end = at + uint32_t(out.size());
    if (eff == XLATE_TERM_FFFF) {
        ram_put(end, 0xFF);
        ram_put(end + 1, 0xFF);
    } else {
        ram_put(end, 0x00);
    }
    // Remembers the start so that argument_step knows this text when the game passes the pointer
    // on, and does not capture or translate it again. The oldest start is overwritten when the
    // ring is full.
    s.scratch_ring[s.scratch_pos.fetch_add(1, std::memory_order_relaxed) % kXlateRing].store(at, std::memory_order_relaxed);
    cpu->gpr[reg] = at;
    s.hits.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool in_scratch_ring(XlateState &s, uint32_t a) {
    for (uint32_t i = 0; i < kXlateRing; ++i) {
        const uint32_t e = s.scratch_ring[i].load(std::memory_order_relaxed);
        // A slot of 0 is unused. The unsigned difference tests both ends at once: with e at
        // 0x801FF600, 0x801FF610 gives 0x10 and matches, while 0x801FF5FF wraps to 0xFFFFFFFF and
        // does not.
        if (e != 0 && a - e <= kScratchSpan) return true;
    }
    return false;
}

void argument_step(XlateState &s, CPUState *cpu, int reg, uint32_t pc, bool capture_on, bool armed) {
    const uint32_t a = cpu->gpr[reg];
    // The cheap tests come first, as this runs for four registers on each hooked dispatch; a
    // register holding a plain number usually ends here.
    if (!sj_in_range(a) || !sj_first_byte_textish(ram_byte(a))) return;
    if (in_scratch_ring(s, a)) return;
    uint8_t rec[kSjRecordMax];
    uint32_t len = 0;
    uint8_t term = 0;
    if (!sj_read_record(g_psx_ram, g_psx_ram_mask, a, rec, &len, &term)) return;
    // The same hash is the key of the translation table and of the captured records, which is how
    // capture can mark a record as translated.
    const uint64_t hash = sj_record_hash(rec, len);
    // Register 31 is the MIPS return address, kept to show where the call came from.
    if (capture_on) capture(s, a, rec, len, term, hash, pc, cpu->gpr[31]);
    if (armed) replace(s, cpu, reg, rec, len, term, hash);
}

void set_language_locked(XlateState &s, const char *language) {
    // The switch wins over the caller's choice; when both are empty the current language stays.
    const char *env = psx_switch_text(PSX_SW_LANG);
    if (env && *env)
        s.lang = env;
    else if (language && *language)
        s.lang = language;
}

} // namespace

void xlate_load_tables_locked(XlateState &s) {
    // Everything old goes first, so the early return for a missing folder leaves no stale counts
    // or marks behind.
    s.t = XlateTables{};
    s.glyph_pending = 0;
    s.msg_inplace_pending = 0;
    s.msg_sep_pending = 0;
    s.vram_patch_n = 0;
    for (auto &kv : s.inv) kv.second.xl = false;
    std::error_code ec;
    if (s.dir.empty() || !std::filesystem::exists(KelvaniteV4::path_from_utf8(s.dir), ec)) {
        s.apply_armed = false;
        refresh_hooks(s);
        return;
    }
    // A passive language still loads its tables, so captured records can be marked as translated,
    // but nothing is applied.
    const bool active = !xlate_language_passive(s.lang);
    xlate_tables_load_dir(s.dir, s.lang, s.t);
    // Starting at the full table size makes the first dispatch round run the pass, which then
    // stores the real count.
    s.glyph_pending = int32_t(s.t.glyph_labels.size());
    s.vram_patch_n = int32_t(s.t.vram_patches.size());
    s.msg_inplace_pending = int32_t(s.t.msg_inplace.size());
    s.msg_sep_pending = int32_t(s.t.msg_seps.size());
    s.apply_armed = active && (!s.t.table.empty() || !s.t.glyph_labels.empty() || !s.t.vram_patches.empty() ||
                               !s.t.msg_inplace.empty() || !s.t.msg_seps.empty());
    for (auto &kv : s.inv) kv.second.xl = s.t.table.count(kv.first) != 0;
    std::fprintf(stderr,
                 "[xlate] loaded %zu entries + %zu glyph-labels + %zu vram-patches + %zu msg-inplace from %zu "
                 "file(s) in %s (lang=%s apply=%s)\n",
                 s.t.entries_loaded, s.t.glyph_labels.size(), s.t.vram_patches.size(), s.t.msg_inplace.size(),
                 s.t.files, s.dir.c_str(), s.lang.c_str(), s.apply_armed ? "on" : "off");
    refresh_hooks(s);
}

int xlate_vram_patches_apply_locked(XlateState &s, int x, int y, int w, int h, bool force) {
    int applied = 0;
    for (XlateVramPatch &p : s.t.vram_patches) {
        // Without `force` the patch must lie wholly inside the uploaded rectangle. An upload at x
        // 320 of width 64 ends at 384, so a patch at 376 of width 16 is passed over.
        if (!force && !(p.x >= x && p.y >= y && p.x + p.w <= x + w && p.y + p.h <= y + h)) continue;
        bool match = true;
        for (int j = 0; j < p.h && match; ++j)
            for (int i = 0; i < p.w && match; ++i) match = gr_vram_read(p.x + i, p.y + j) == p.src[size_t(j * p.w + i)];
        // One differing pixel leaves the whole patch alone, so other pictures at the same place
        // are not overwritten.
        if (!match) continue;
        for (int j = 0; j < p.h; ++j)
            for (int i = 0; i < p.w; ++i) gr_vram_write(p.x + i, p.y + j, p.dst[size_t(j * p.w + i)]);
        // A count, not a done mark: when the game uploads the original picture again, it is
        // swapped again.
        ++p.applied;
        ++applied;
    }
    return applied;
}

void text_xlate_init(const char *base_folder, const char *language) {
    XlateState &s = xlate_state();
    std::lock_guard<std::mutex> lock(s.mtx);
    // Language, folder and capture are settled before the load, which reads them and sets the
    // hooks from the result.
    set_language_locked(s, language);
    if (base_folder && *base_folder)
        s.dir = KelvaniteV4::path_utf8(KelvaniteV4::path_from_utf8(base_folder) / "translations");
    if (const char *cap = psx_switch_text(PSX_SW_XLATE_CAPTURE)) {
        // Any other first character leaves capture as it was.
        if (cap[0] == '0') s.capture_on = false;
        if (cap[0] == '1') s.capture_on = true;
    }
    xlate_load_tables_locked(s);
}

void text_xlate_set_language(const char *language) {
    XlateState &s = xlate_state();
    const char *env = psx_switch_text(PSX_SW_LANG);
    const std::string code = (env && *env) ? env : language ? language : "";
    std::lock_guard<std::mutex> lock(s.mtx);
    // An unchanged language skips the reload, which would also clear the patched marks.
    if (code == s.lang) return;
    s.lang = code;
    xlate_load_tables_locked(s);
}

void text_xlate_on_dispatch(CPUState *cpu, uint32_t pc) {
    XlateState &s = xlate_state();
    const bool capture_on = s.capture_on.load(std::memory_order_relaxed);
    const bool armed = s.apply_armed.load(std::memory_order_relaxed);
    if (!capture_on && !armed) return;
    // fetch_add returns the count before the increment, so the passes run on calls 0, 512, 1024
    // and so on, starting with the very first.
    const uint64_t n = s.calls.fetch_add(1, std::memory_order_relaxed);
    if (armed && n % kPassEvery == 0) {
        if (s.glyph_pending.load(std::memory_order_relaxed) > 0) glyph_pass(s);
        if (s.msg_inplace_pending.load(std::memory_order_relaxed) > 0) msg_inplace_pass(s);
        if (s.msg_sep_pending.load(std::memory_order_relaxed) > 0) msg_sep_pass(s);
    }
    // Registers 4 to 7 are a0 to a3, the MIPS argument registers.
    for (int reg = 4; reg <= 7; ++reg) argument_step(s, cpu, reg, pc, capture_on, armed);
}

void text_xlate_vram_upload(int x, int y, int w, int h) {
    XlateState &s = xlate_state();
    // Tested before locking, so an upload with nothing to patch does not wait for the mutex.
    if (s.vram_patch_n.load(std::memory_order_relaxed) < 1 || !s.apply_armed.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(s.mtx);
    xlate_vram_patches_apply_locked(s, x, y, w, h, false);
}

void text_xlate_reset(void) {
    XlateState &s = xlate_state();
    std::lock_guard<std::mutex> lock(s.mtx);
    s.lang = "en";
    s.dir.clear();
    s.t = XlateTables{};
    s.inv.clear();
    s.glyph_pending = s.msg_inplace_pending = s.msg_sep_pending = s.vram_patch_n = 0;
    s.apply_armed = false;
    s.capture_on = false;
    s.calls = 0;
    s.hits = 0;
    for (auto &e : s.scratch_ring) e = 0;
    s.scratch_pos = 0;
    // Makes the next use read the switch again.
    s.allow_nul = -1;
    sj_transcode_reset();
    // Comes last: with the flags cleared above, it removes both hooks.
    refresh_hooks(s);
}
