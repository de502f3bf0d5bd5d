// The last-run report. Everything is formatted into one static 8 MiB buffer
// with the signal-safe formatter and written with raw descriptor calls, so
// the writer works inside signal handlers and after heap damage. A piece
// that does not fit is dropped whole. The file is written twice: once
// before the native stack walk (ending with "native_stack": null) and once
// complete; both times through a temporary that is renamed over the report.
#include "diagnostics/crash_report.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "diagnostics/diag_format.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/report_neighbours.h"
#include "diagnostics/segment_miss.h"
#include "diagnostics/unknown_dispatch.h"
#include "platform/psx_loaded_images.h"
#include "platform/psx_safe_io.h"
#include "platform/psx_thread_stack.h"

namespace {

constexpr size_t kReportCap = 8388608;
constexpr const char *kReportName = "psx_last_run_report.json";

char s_report[kReportCap];
// Length of the report so far. The add functions keep it below kReportCap, so the room they
// compute is at least one byte and cannot underflow.
size_t s_pos = 0;
// The sub-reports are built in their own buffers first, so one that is cut short can be left out
// without touching s_report.
char s_stack_profile[24576];
char s_site_counters[8192];
char s_xprobe[65536];

// Thread id of the current writer, 0 when free. It guards s_report and s_pos, and also the static
// scratch buffers inside the put functions.
std::atomic<unsigned long> s_owner{0};

void add(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats straight into the free tail and moves s_pos only if the text and its terminating zero
// fit. Otherwise s_pos stays put, and the next piece overwrites whatever was left there.
void add(const char *fmt, ...) {
    const size_t room = kReportCap - s_pos;
    va_list ap;
    va_start(ap, fmt);
    const int n = diag_vformat(s_report + s_pos, room, fmt, ap);
    va_end(ap);
    if (n >= 0 && static_cast<size_t>(n) < room) s_pos += static_cast<size_t>(n);
}

// The strict comparison keeps s_pos below the capacity, the same rule add follows.
void add_text(const char *text, size_t n) {
    if (n < kReportCap - s_pos) {
        std::memcpy(s_report + s_pos, text, n);
        s_pos += n;
    }
}

void add_hex(const uint8_t *bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    if (2 * n >= kReportCap - s_pos) return;
    for (size_t i = 0; i < n; ++i) {
        s_report[s_pos++] = digits[bytes[i] >> 4];
        s_report[s_pos++] = digits[bytes[i] & 15];
    }
}

// Takes the length as an argument because the early file is longer than s_pos: its closing text
// lies past the end of the report proper. Any failure returns before the commit, so the report
// already on disk is not replaced by a partial one.
void write_file(size_t len) {
    char temp[64];
    if (!psx_safe_temp_name(temp, sizeof temp, kReportName)) return;
    const int fd = psx_safe_create(temp);
    if (fd < 0) return;
    if (!psx_safe_write(fd, s_report, len)) {
        psx_safe_discard(fd, temp);
        return;
    }
    psx_safe_commit(fd, temp, kReportName, 1);
}

// The part after the last slash: "/usr/lib/libm.so" gives "libm.so". A path without a slash comes
// back whole, and null gives an empty string.
const char *short_name(const char *path) {
    const char *last = path;
    for (const char *p = path; p && *p; ++p)
        if (*p == '/') last = p + 1;
    return last ? last : "";
}

// ---- pieces in report order ----

void put_head(const char *reason) {
    char esc_reason[384], esc_degraded[640], stamp[32];
    diag_escape_text(esc_reason, sizeof esc_reason, reason && *reason ? reason : "(unknown)", 0);
    // A reason made up of nothing but control characters is empty after escaping, so the fallback
    // is applied a second time.
    if (!esc_reason[0]) diag_escape_text(esc_reason, sizeof esc_reason, "(unknown)", 0);
    const char *degraded = diag_report_autocompile_degraded_reason();
    esc_degraded[0] = 0;
    if (degraded) diag_escape_text(esc_degraded, sizeof esc_degraded, degraded, 1);
    diag_format_utc(stamp, sizeof stamp, psx_safe_wall_seconds());
    DiagInterpUnsupported u;
    diag_report_interp_unsupported(&u);
    add("{\n  \"reason\": \"%s\",\n  \"exit_origin\": \"%s\",\n  \"autocompile_degraded\": %d,\n"
        "  \"autocompile_degraded_reason\": \"%s\",\n  \"build\": \"%s\",\n  \"timestamp\": \"%s\",\n"
        "  \"frame\": %llu,\n  \"dispatch_depth\": %d,\n  \"last_func_addr\": \"0x%08X\",\n"
        "  \"last_store_pc\": \"0x%08X\",\n  \"interp_unsupported\": {\n    \"midblock_count\": %llu,\n"
        "    \"pc\": \"0x%08X\",\n    \"insn\": \"0x%08X\",\n    \"reason\": \"%s\",\n"
        "    \"block_entry\": \"0x%08X\",\n    \"entry_ra\": \"0x%08X\",\n    \"entry_sp\": \"0x%08X\",\n"
        "    \"insns_into_block\": %u\n  },\n",
        esc_reason, psx_crash_trace_exit_origin(), degraded ? 1 : 0, esc_degraded, crash_build_id(), stamp,
        (unsigned long long)s_frame_count, diag_report_dispatch_depth(), diag_report_current_func(),
        diag_report_last_store_pc(), (unsigned long long)u.midblock, u.pc, u.insn, u.reason ? u.reason : "(none)",
        u.entry, u.entry_ra, u.entry_sp, static_cast<unsigned>(u.insns));
}

// Adds the "seh" member from the fault record. Its "code" is the signal number in hex, so SIGSEGV
// (11) shows as 0x0000000B.
void put_fault(const PsxFaultInfo &f) {
    const bool memory_fault = f.signal_number == 11 || f.signal_number == 7;  // SIGSEGV, SIGBUS
    const char *access = "?";
    // The access kind is used just for memory faults, and a negative value means it is not known;
    // both other cases keep "?". 0 is read, 1 is write, and other values count as execute.
    if (memory_fault && f.access >= 0) access = f.access == 0 ? "read" : f.access == 1 ? "write" : "execute";
    add("  \"seh\": {\n    \"code\": \"0x%08lX\",\n    \"address\": \"%p\",\n    \"access\": \"%s\",\n"
        "    \"fault_addr\": \"0x%p\",\n    \"rip\": \"0x%llX\",\n    \"rsp\": \"0x%llX\",\n"
        "    \"stack_base\": \"0x%llX\",\n    \"stack_limit\": \"0x%llX\",\n",
        static_cast<unsigned long>(f.signal_number), reinterpret_cast<void *>(f.ip), access,
        reinterpret_cast<void *>(memory_fault ? f.fault_addr : 0), (unsigned long long)f.ip,
        (unsigned long long)f.sp, (unsigned long long)f.stack_base, (unsigned long long)f.stack_low);
    add("    \"thread_id\": %lu,\n    \"registers\": {\"rax\":\"0x%llX\",\"rcx\":\"0x%llX\",\"rdx\":\"0x%llX\","
        "\"r8\":\"0x%llX\",\"r9\":\"0x%llX\"},\n",
        f.thread_id, (unsigned long long)f.rax, (unsigned long long)f.rcx, (unsigned long long)f.rdx,
        (unsigned long long)f.r8, (unsigned long long)f.r9);
    uint64_t base = 0;
    const char *path = nullptr;
    char esc_path[520];
    esc_path[0] = 0;
    // When no module holds the instruction pointer, base goes back to 0, so "module_offset" below
    // shows the plain instruction pointer next to an empty module name.
    if (psx_module_find(f.ip, 0, &base, &path))
        diag_escape_text(esc_path, sizeof esc_path, path, 0);
    else
        base = 0;
    add("    \"module\": \"%s\",\n    \"module_base\": \"%p\",\n    \"module_offset\": \"0x%llX\",\n", esc_path,
        reinterpret_cast<void *>(base), (unsigned long long)(f.ip - base));
    add("    \"stack_scan\": [");
    static uint64_t words[512];
    // Rounds the stack pointer down to a word boundary and reads up to 4096 bytes upwards. A short
    // read is fine: the division by 8 keeps the whole words that arrived.
    const size_t got = psx_safe_read_memory(f.sp & ~uint64_t(7), words, sizeof words) / 8;
    int listed = 0;
    for (size_t i = 0; i < got && listed < 24; ++i) {
        const uint64_t w = words[i];
        uint64_t mbase = 0;
        const char *mpath = nullptr;
        // Small values are skipped before the module lookup, as they are plain numbers rather than
        // code addresses. The loop ends after 24 hits.
        if (w <= 0xFFFF || !psx_module_find(w, 1, &mbase, &mpath)) continue;
        char esc[520];
        diag_escape_text(esc, sizeof esc, short_name(mpath), 0);
        add("%s\n      {\"module\": \"%s\", \"offset\": \"0x%llX\"}", listed ? "," : "", esc,
            (unsigned long long)(w - mbase));
        ++listed;
    }
    add("\n    ]\n  },\n");
}

// Without a CPU state the member is still written, as null, so readers find the same key in both
// cases.
void put_cpu(const CPUState *cpu) {
    if (!cpu) {
        add("  \"cpu\": null,\n");
        return;
    }
    const uint32_t sr = cpu->cop0[12];
    add("  \"cpu\": {\n    \"pc\": \"0x%08X\",\n    \"hi\": \"0x%08X\",\n    \"lo\": \"0x%08X\",\n"
        "    \"sr\": \"0x%08X\",\n    \"cause\": \"0x%08X\",\n    \"epc\": \"0x%08X\",\n    \"iec\": %u,\n"
        "    \"im2\": %u,\n    \"gpr\": [",
        cpu->pc, cpu->hi, cpu->lo, sr, cpu->cop0[13], cpu->cop0[14], sr & 1u, (sr >> 10) & 1u);
    for (int i = 0; i < 32; ++i) add("%s\"0x%08X\"", i ? "," : "", cpu->gpr[i]);
    add("]\n  },\n");
}

// len must not exceed the 1024 bytes of the static buffer; the callers here pass 48 or 64. "len"
// in the output is what was really copied, so an unreadable address gives 0 and an empty hex
// string.
void put_peek(const char *name, uint32_t addr, uint32_t len, bool first) {
    static uint8_t bytes[1024];
    const uint32_t n = crash_peek_guest(addr, bytes, len);
    add("%s\"%s\":{\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"", first ? "" : ",", name, addr, static_cast<int>(n));
    add_hex(bytes, n);
    add("\"}");
}

void put_ram_peeks(const CPUState *cpu) {
    // Registers 31 and 16 are ra and s0, rounded down to whole words. With no CPU state both
    // become 0, and the peeks then start at guest address 0.
    const uint32_t r = cpu ? (cpu->gpr[31] & ~3u) : 0;
    const uint32_t s = cpu ? (cpu->gpr[16] & ~3u) : 0;
    add("  \"ram_peeks\": {");
    // The window starts 32 bytes before the return address, so it shows the code leading up to the
    // call as well as the code after it. The comparison keeps a small address from wrapping below
    // zero.
    put_peek("ra", r >= 32 ? r - 32 : r, 64, true);
    put_peek("s0", s >= 16 ? s - 16 : s, 48, false);
    uint32_t word = 0;
    // A MIPS call returns past its delay slot, so the call itself sits at ra - 8. Opcodes 2 and 3
    // are j and jal, whose target is in the instruction word; a call through a register has none
    // and takes the empty form below.
    const bool call = r >= 8 && crash_peek_guest(r - 8, &word, 4) == 4 && ((word >> 26) == 2 || (word >> 26) == 3);
    if (call)
        put_peek("jal_target", ((r - 8) & 0xF0000000u) | ((word * 4u) & 0x0FFFFFFCu), 64, false);
    else
        add(",\"jal_target\":{\"addr\":\"0x00000000\",\"len\":0,\"hex\":\"\"}");
    put_peek("overlay_80165000", 0x80165000u, 64, false);
    const uint8_t *sp = diag_report_scratchpad();
    add(",\"scratchpad\":{\"addr\":\"0x1F800000\",\"len\":%d,\"hex\":\"", sp ? 1024 : 0);
    if (sp) add_hex(sp, 1024);
    add("\"}},\n");
}

// "loads_allowed" is not a stored value: it is 1 only when neither the load freeze nor
// resimulation is on.
void put_overlay_loader() {
    DiagOverlayLoader o;
    diag_report_overlay_loader(&o);
    add("  \"overlay_loader\": {\n    \"inprogress\": \"0x%08X\",\n    \"load_freeze\": %d,\n"
        "    \"resimulating\": %d,\n    \"loads_allowed\": %d,\n    \"active\": %d,\n    \"valid_count\": %d,\n"
        "    \"registered\": %d,\n    \"regions_checked\": %d,\n    \"last_crc\": \"0x%08X\",\n"
        "    \"last_file_found\": %d,\n    \"loads\": %u,\n    \"invalidations\": %u,\n    \"revalidations\": %u,\n"
        "    \"stale_blocked\": %llu,\n    \"disp_native\": %llu,\n    \"disp_interp\": %llu\n  },\n",
        o.inprogress, o.load_freeze, o.resimulating, (!o.load_freeze && !o.resimulating) ? 1 : 0, o.active,
        o.valid_count, o.registered, o.regions_checked, o.last_crc, o.last_file_found, o.loads, o.invalidations,
        o.revalidations, (unsigned long long)o.stale_blocked, (unsigned long long)o.disp_native,
        (unsigned long long)o.disp_interp);
}

// Lists the last 64 entries of a ring, oldest first. The total keeps counting past the ring size,
// and the mask turns it into a slot: with a total of 70 the list starts at slot 6 and ends at slot
// 5.
void put_recent_functions() {
    const uint32_t total = diag_report_recent_fn_count();
    const int count = total < 64 ? static_cast<int>(total) : 64;
    add("  \"recursion_func\": \"0x%08X\",\n  \"recent_fn\": {\n    \"total\": %u,\n    \"count\": %d,\n"
        "    \"addrs\": [",
        diag_report_recursion_func(), total, count);
    for (int i = 0; i < count; ++i)
        add("%s\"0x%08X\"", i ? "," : "", diag_report_recent_fn((total - count + i) & 63u));
    add("]\n  },\n");
}

void put_sub_reports(int in_signal) {
    if (in_signal) return;  // the host's writers format with the C library
    size_t n = diag_report_site_counters_json(s_site_counters, sizeof s_site_counters);
    // A returned length of 0 or one that reaches the buffer size means nothing usable, and the
    // member is left out. The same test guards the two sub-reports below.
    if (n > 0 && n < sizeof s_site_counters) add_text(s_site_counters, n);  // brings its own member names
    n = diag_host_row()->stack_profile_json(s_stack_profile, sizeof s_stack_profile);
    if (n > 0 && n < sizeof s_stack_profile) {
        add("  \"stack_profile\": ");
        add_text(s_stack_profile, n);
        add(",\n");
    }
    n = diag_report_xprobe_json(s_xprobe, sizeof s_xprobe);
    if (n > 0 && n < sizeof s_xprobe) {
        add("  \"xprobe\": ");
        add_text(s_xprobe, n);
        add(",\n");
    }
}

// Return addresses on the native stack: words that point into the
// program's code just after something that looks like a call instruction.
bool after_call(uint64_t w) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(w);
    const uint8_t b6 = p[-6], b5 = p[-5], b4 = p[-4], b3 = p[-3], b2 = p[-2];
    if (b5 == 0xE8) return true;
    if (b3 == 0xFF && ((b2 >= 0xD0 && b2 <= 0xD7) || (b2 >= 0x10 && b2 <= 0x17))) return true;
    if (b6 == 0xFF && b5 == 0x15) return true;
    return b3 != 0xFF && b4 == 0xFF && b3 >= 0x50 && b3 <= 0x57;
}

// Scans the raw stack upwards, since no frame pointers or unwind tables are used. Every hit counts
// in the total; equal neighbours are merged into runs, and a histogram counts hits per address.
// Without the program's code range the member is written with empty lists.
void put_native_stack(const PsxFaultInfo *fault) {
    uint64_t base = 0, lo = 0, hi = 0;
    const bool have_text = psx_module_main_text(&base, &lo, &hi) && lo > 7;
    add("  \"native_stack\": {\n    \"module_base\": \"0x%llX\",\n    \"text_lo_rva\": \"0x%llX\",\n"
        "    \"text_hi_rva\": \"0x%llX\",\n    \"frames\": [",
        (unsigned long long)base, (unsigned long long)(have_text ? lo - base : 0),
        (unsigned long long)(have_text ? hi - base : 0));
    int total = 0, runs = 0;
    uint32_t hist_rva[24], hist_n[24];
    int hist = 0;
    if (have_text) {
        volatile uint64_t here = 0;
        // Starts at the faulting stack pointer when there is one, else at a local of this
        // function, so the walk goes up through its callers.
        uint64_t at = (fault ? fault->sp : reinterpret_cast<uint64_t>(&here)) & ~uint64_t(7);
        uint64_t end = fault ? fault->stack_base : 0;
        if (!end) {
            uintptr_t l = 0, h = 0;
            if (psx_thread_stack_cached(&l, &h)) end = h;
        }
        // 16 << 20 is 16 MiB. It also applies when the known end lies at or below the start, where
        // the loop would otherwise read nothing.
        if (!end || end <= at) end = at + (16u << 20);  // unknown: up to the first unreadable page
        static uint64_t chunk[512];
        uint32_t run_rva = 0;
        int run_n = 0;
        bool stop = false;
        while (at < end && !stop) {
            const size_t want = end - at < sizeof chunk ? static_cast<size_t>(end - at) : sizeof chunk;
            const size_t got = psx_safe_read_memory(at, chunk, want);
            const size_t words = got / 8;
            for (size_t i = 0; i < words && !stop; ++i) {
                const uint64_t w = chunk[i];
                // The range check must come before after_call, which dereferences the word. The
                // margin of 7 bytes keeps its look back inside the code.
                if (w < lo + 7 || w >= hi || !after_call(w)) continue;
                const uint32_t rva = static_cast<uint32_t>(w - base);
                int h = 0;
                while (h < hist && hist_rva[h] != rva) ++h;
                // The histogram takes the first 24 distinct addresses, not the most frequent ones.
                // Hits on later addresses still count in the total and in the runs.
                if (h < hist) {
                    ++hist_n[h];
                } else if (hist < 24) {
                    hist_rva[hist] = rva;
                    hist_n[hist++] = 1;
                }
                // A run grows while the same address repeats, so 5000 levels of a function calling
                // itself with no other hits between become one entry with n 5000. It is written
                // when a different address turns up, and only the first 256 runs are written.
                if (run_n && rva == run_rva) {
                    ++run_n;
                } else {
                    if (run_n && runs < 256) {
                        add("%s{\"rva\":\"0x%X\",\"n\":%d}", runs ? "," : "", run_rva, run_n);
                        ++runs;
                    }
                    run_rva = rva;
                    run_n = 1;
                }
                if (++total >= 300000) stop = true;
            }
            // A short read means the next memory cannot be read, so the walk ends after using the
            // words it got. A tail of less than one word ends it too.
            if (got < want || words == 0) break;
            at += got;
        }
        // The last run has no different address after it to trigger its output, so it is written
        // here.
        if (run_n && runs < 256) {
            add("%s{\"rva\":\"0x%X\",\"n\":%d}", runs ? "," : "", run_rva, run_n);
            ++runs;
        }
    }
    add("],\n    \"total_frames\": %d,\n    \"runs_emitted\": %d,\n    \"histogram\": [", total, runs);
    for (int h = 0; h < hist; ++h) add("%s{\"rva\":\"0x%X\",\"n\":%u}", h ? "," : "", hist_rva[h], hist_n[h]);
    add("]\n  },\n");
}

// Must be the last piece: its final text closes the JSON document that put_head opened.
void put_tails() {
    const uint64_t dtotal = crash_trace_dispatch_seq_get();
    const int dcount = dtotal < 256 ? static_cast<int>(dtotal) : 256;
    add("  \"dispatch_tail\": {\n    \"total\": %llu,\n    \"count\": %d,\n    \"addrs\": [",
        (unsigned long long)dtotal, dcount);
    // The ring is read by running sequence number, oldest first. With a total of 1000 the entries
    // are 744 to 999.
    for (int i = 0; i < dcount; ++i)
        add("%s\"0x%08X\"", i ? "," : "", crash_trace_dispatch_ring_get(dtotal - dcount + i));
    add("]\n  },\n");

    const uint64_t utotal = crash_trace_unknown_seq_get();
    const int ucount = utotal < 50 ? static_cast<int>(utotal) : 50;
    add("  \"unknown_dispatch_tail\": {\n    \"total\": %llu,\n    \"count\": %d,\n    \"entries\": [",
        (unsigned long long)utotal, ucount);
    for (int i = 0; i < ucount; ++i) {
        const UnknownDispatchRecord r = crash_trace_unknown_get(utotal - ucount + i);
        add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"phys\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\","
            "\"a1\":\"0x%08X\",\"frame\":%u}",
            i ? "," : "", (unsigned long long)r.seq, r.addr, r.phys, r.ra, r.a0, r.a1, r.frame);
    }
    add("]\n  },\n");

    static uint32_t pcs[50], homes[50], kinds[50];
    static uint64_t counts[50];
    // The 50 passed here is the length of the four arrays and must change together with them.
    const uint32_t n = psx_segment_miss_summary(pcs, homes, counts, kinds, 50);
    add("  \"segment_misses\": {\n    \"total\": %llu,\n    \"unique\": %u,\n    \"top\": [",
        (unsigned long long)psx_segment_miss_total(), psx_segment_miss_unique());
    for (uint32_t i = 0; i < n; ++i)
        add("%s{\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"count\":%llu,\"kind\":\"%s\"}", i ? "," : "", pcs[i],
            homes[i], (unsigned long long)counts[i], psx_segment_miss_kind_name(kinds[i]));
    add("]\n  },\n");

    uint32_t target = 0, ra = 0, a0 = 0, a1 = 0, frame = 0;
    const uint64_t btotal = diag_report_block_log(&target, &ra, &a0, &a1, &frame);
    add("  \"dirty_block_tail\": {\n    \"total\": %llu,\n    \"count\": %d,\n    \"entries\": [",
        (unsigned long long)btotal, btotal ? 1 : 0);
    // One entry at most, the newest block. Numbering starts at 0, so its sequence number is the
    // total minus 1.
    if (btotal)
        add("{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"frame\":%u}",
            (unsigned long long)(btotal - 1), target, ra, a0, a1, frame);
    add("]\n  }\n}\n");
}

// A copy cut short must not end inside a UTF-8 sequence: JSON readers
// refuse the broken character.
size_t drop_partial_utf8(const char *out, size_t n) {
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, whose value tells how long
    // the sequence should be. For E2 82 cut from a three-byte character, two bytes are there and
    // three are wanted, so both go. A complete sequence stays, and text of continuation bytes
    // alone is returned unchanged.
    size_t k = n;
    while (k > 0 && (static_cast<unsigned char>(out[k - 1]) & 0xC0) == 0x80) --k;
    if (k == 0) return n;
    const unsigned char lead = static_cast<unsigned char>(out[k - 1]);
    const size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return (n - (k - 1) < want) ? k - 1 : n;
}

// Claims s_owner, trying about once per millisecond. After a failed exchange, expected holds the
// current owner's id, which is how a thread recognises itself; waiting there would be useless, as
// the interrupted writer cannot go on until the handler returns.
bool take_writer() {
    const unsigned long me = psx_safe_thread_id();
    for (int waited = 0; waited <= 2000; ++waited) {
        unsigned long expected = 0;
        if (s_owner.compare_exchange_strong(expected, me)) return true;
        if (expected == me) return false;  // a crash inside this thread's own report
        psx_safe_sleep_ms(1);
    }
    return false;
}

}  // namespace

// Returns the length without the terminating zero; a null input gives an empty string. Bytes from
// 0x80 up are copied unchanged, so UTF-8 text passes through.
size_t diag_escape_text(char *out, size_t cap, const char *in, int blank_controls) {
    if (!out || cap == 0) return 0;
    size_t n = 0;
    for (const char *p = in; p && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20) {
            if (!blank_controls) continue;
            if (n + 1 >= cap) {
                n = drop_partial_utf8(out, n);
                break;
            }
            out[n++] = ' ';
            continue;
        }
        const bool esc = c == '"' || c == '\\';
        // One byte stays reserved for the zero. With cap 4 and the input ab"c, the quote would
        // need two bytes after ab, so the copy ends as ab.
        if (n + (esc ? 2 : 1) >= cap) {
            n = drop_partial_utf8(out, n);
            break;
        }
        if (esc) out[n++] = '\\';
        out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
    return n;
}

// The order of the calls is the layout of the document: put_head opens the object and each later
// piece adds complete members with a trailing comma. The owner is released only at the end, so a
// fault during the stack walk finds this thread still registered, skips its own report and leaves
// the early file in place.
void crash_report_write(const char *reason, const PsxFaultInfo *fault, int in_signal) {
    if (!take_writer()) return;
    // In a signal handler the module list from the last refresh is used as it is.
    if (!in_signal) psx_modules_refresh();
    s_pos = 0;
    const CPUState *cpu = debug_cpu_ptr;
    put_head(reason);
    if (fault) put_fault(*fault);
    put_cpu(cpu);
    put_ram_peeks(cpu);
    put_overlay_loader();
    put_recent_functions();
    put_sub_reports(in_signal);
    // the early file: a complete document even if the stack walk fails
    static const char kEarlyEnd[] = "  \"native_stack\": null\n}\n";
    if (s_pos + sizeof kEarlyEnd - 1 < kReportCap) {
        // The early ending is copied behind s_pos without moving it, so the real stack section
        // overwrites it afterwards. The minus 1 leaves out the string's terminating zero.
        std::memcpy(s_report + s_pos, kEarlyEnd, sizeof kEarlyEnd - 1);
        write_file(s_pos + sizeof kEarlyEnd - 1);
    }
    put_native_stack(fault);
    put_tails();
    write_file(s_pos);
    s_owner.store(0);
}

// Entry for callers outside signal handlers: no fault record, and the sub-reports are included.
// The second argument is ignored.
extern "C" void psx_crash_trace_dump(const char *reason, const char *) { crash_report_write(reason, nullptr, 0); }
