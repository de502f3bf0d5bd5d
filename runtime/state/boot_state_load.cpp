// The state blob loader: checks the header, parses and validates every
// section (inflating compressed ones) before anything is touched, then
// applies the sections in blob order, each through the row registered for
// its id.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cerrno>
#include <string>

#include <zlib.h>

#include "core/dirty_ram.h"
#include "core/state_sections.h"
#include "platform/psx_clock.h"
#include "psx_memory.h"
#include "state/boot_state_internal.h"
#include "core/psx_state_hooks.h"

using namespace boot_state;

namespace {

// A parsed section, filled by parse_sections and consumed by apply_section. For a raw section data
// points into the caller's blob, so the blob must outlive the load; for a compressed one it equals
// owned.
struct Section {
    uint32_t id;
    const uint8_t* data;
    uint32_t size;
    uint8_t* owned; // inflated copy, freed when the load ends
};

// Elapsed performance-counter ticks, not milliseconds; ms() converts them for the timing line
// printed after a successful load.
struct Timing {
    uint64_t inflate, ram, vram, spu_ram, other;
};

// The frequency is queried once and kept. A frequency of 0 gives 0.0 instead of a division by
// zero.
double ms(uint64_t ticks)
{
    static const uint64_t freq = psx_perf_frequency();
    return freq ? (double)ticks * 1000.0 / (double)freq : 0.0;
}

// Why the last load failed, for the caller's message.
char s_last_error[256];

// Text beyond 255 characters is cut off. The buffer is static, so a later load overwrites the
// reason.
void set_error(const std::string& why) { snprintf(s_last_error, sizeof s_last_error, "%s", why.c_str()); }

const char* section_name(uint32_t id)
{
    const PsxStateSection* row = psx_state_section_of(id);
    return row ? row->name : id == 0 ? "?" : "unknown";
}

// Returns an empty string when the sizes agree, so the result doubles as the test for a fault.
std::string sized(uint32_t size, uint32_t want)
{
    return size == want ? std::string() : "its size is " + std::to_string(size) + " bytes, not " + std::to_string(want);
}

// The row's own checks, after the ones its flags ask for; unknown ids are
// skipped.
std::string section_fault(const Section& s, bool seen_before, bool have_cpu)
{
    const PsxStateSection* row = psx_state_section_of(s.id);
    if (!row)
        return {};
    // The order matters: the duplicate, CPU and size rules run before row->check, so a check on an
    // exact-size row gets a payload of the expected length.
    if ((row->flags & PSX_STATE_ONCE) && seen_before)
        return "it appears twice";
    if ((row->flags & PSX_STATE_NEEDS_CPU) && !have_cpu)
        return "there is no CPU to load it into";
    if (row->flags & PSX_STATE_EXACT_SIZE) {
        const std::string why = sized(s.size, row->size());
        if (!why.empty())
            return why;
    }
    char why[256] = "";
    // A row without a check accepts its payload. A check that fails without writing a reason gets
    // the general text below.
    if (!row->check || row->check(s.data, s.size, why, sizeof why))
        return {};
    return why[0] ? why : "its record is damaged or holds values out of range";
}

// Parses the declared sections; false rejects the blob.
bool parse_sections(const uint8_t* blob, size_t size, Section* table, uint32_t count, bool have_cpu, uint32_t* seen,
                    Timing& t)
{
    size_t off = BOOT_STATE_HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string at = "section " + std::to_string(i + 1) + " of " + std::to_string(count);
        // off stays at or below size throughout the loop, so the subtraction cannot wrap. The
        // caller's header check guarantees that at least 36 bytes exist.
        if (size - off < 16) {
            set_error(at + " is missing: the file ends before its header");
            return false;
        }
        const uint32_t id = get_u32(blob + off);
        const uint32_t compressed = get_u32(blob + off + 4);
        const uint64_t length = get_u64(blob + off + 8);
        // The section header is 16 bytes: id at 0, compression flag at 4, 64-bit payload length at
        // 8. off now points at the payload.
        off += 16;
        const std::string named = "the " + std::string(section_name(id)) + " section (" + at + ")";
        // Comparing length with the remaining bytes avoids computing off + length, which a huge
        // declared length could overflow. The limit also makes the later narrowing to 32 bits
        // lossless.
        if (length > BOOT_STATE_MAX_BYTES || size - off < length) {
            set_error(named + " runs past the end of the file");
            return false;
        }
        if (compressed > 1) {
            set_error(named + " has an unknown compression " + std::to_string(compressed));
            return false;
        }
        Section& s = table[i];
        s.id = id;
        if (compressed) {
            // A compressed payload starts with its 32-bit unpacked size, followed by the zlib
            // stream. A payload under 4 bytes cannot hold that size; it yields 0 and is refused
            // below, which also keeps length - 4 from wrapping.
            const uint32_t raw = length < 4 ? 0 : get_u32(blob + off);
            if (raw < 1 || raw > BOOT_STATE_MAX_BYTES) {
                set_error(named + " declares no valid unpacked size");
                return false;
            }
            // Stored in the table at once, so the caller's cleanup frees it even when unpacking or
            // a later section fails.
            s.owned = (uint8_t*)malloc(raw);
            if (!s.owned) {
                set_error(named + " does not fit in memory unpacked");
                return false;
            }
            const uint64_t t0 = psx_perf_counter();
            uLongf out = raw;
            const int z = uncompress(s.owned, &out, blob + off + 4, (uLong)(length - 4));
            t.inflate += psx_perf_counter() - t0;
            // uncompress updates out to the bytes produced. A stream that ends early can still
            // return Z_OK, so the count is compared with the declared size too.
            if (z != Z_OK || out != raw) {
                set_error(named + " does not unpack to its declared size (damaged data)");
                return false;
            }
            s.data = s.owned;
            s.size = raw;
        } else {
            s.data = blob + off;
            s.size = (uint32_t)length;
        }
        off += (size_t)length;
        // The seen mask has 32 bits, so ids of 32 and above are passed as not seen before.
        // Shifting by such an id would be undefined, hence the test before each shift.
        const std::string why = section_fault(s, id < 32 && (*seen & (1u << id)) != 0, have_cpu);
        if (!why.empty()) {
            set_error(named + ": " + why);
            return false;
        }
        if (id < 32)
            *seen |= 1u << id;
    }
    return true;
}

// One section into the machine through its row; false stops the load.
bool apply_section(const Section& s, CPUState* cpu, Timing& t)
{
    const PsxStateSection* row = psx_state_section_of(s.id);
    // Unknown ids passed validation and are skipped here as well, so their presence does not fail
    // the load.
    if (!row)
        return true;
    const uint64_t t0 = psx_perf_counter();
    const bool ok = row->read(s.data, s.size, cpu) != 0;
    // row->timing indexes this array: 1 is RAM, 2 VRAM, 3 SPU RAM. Zero and values of 4 or more
    // count as other.
    uint64_t* const buckets[] = {&t.other, &t.ram, &t.vram, &t.spu_ram};
    *buckets[row->timing < 4 ? row->timing : 0] += psx_perf_counter() - t0;
    return ok;
}

// The sections this state must hold: those every state holds, those this
// machine would write, and those of its format version.
uint32_t required_sections(uint32_t version)
{
    // Builds a bit mask comparable with the seen mask: a required section with id 2 sets bit 2,
    // value 4. Rows with ids of 32 or above cannot be expressed and are left out.
    uint32_t required = 0;
    for (uint32_t at = 0; at < PSX_STATE_MAX_SECTIONS; ++at) {
        const PsxStateSection* row = psx_state_section_at(at);
        if (!row || row->id >= 32)
            continue;
        const uint32_t f = row->flags;
        // A REQUIRED_WHEN_PRESENT row with no present callback counts as present. A version 8 blob
        // may lack the sections marked REQUIRED_SINCE_V9, while a version 9 blob may not.
        const bool must = (f & PSX_STATE_REQUIRED) ||
                          ((f & PSX_STATE_REQUIRED_WHEN_PRESENT) && (!row->present || row->present())) ||
                          ((f & PSX_STATE_REQUIRED_SINCE_V9) && version > 8);
        if (must)
            required |= 1u << row->id;
    }
    return required;
}

} // namespace

extern "C" {

const char* boot_state_last_error(void) { return s_last_error[0] ? s_last_error : "no reason was recorded"; }

// Works in two phases: parse_sections and the missing-section test run over the whole blob first,
// and apply_section starts only if both succeed. There is no rollback once applying begins, which
// is why the caller is told through applied.
int boot_state_load_buffer_tracked(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id,
                                   CPUState* cpu, int* applied)
{
    if (applied)
        *applied = 0;
    const uint64_t start = psx_perf_counter();

    s_last_error[0] = 0;
    char reason[256];
    if (!boot_state_check_buffer(blob, size, bios_id, entry_id, reason, sizeof reason)) {
        set_error(std::string("its header does not fit this build: ") + (reason[0] ? reason : "unknown"));
        fprintf(stderr, "boot_state: reject — %s\n", reason[0] ? reason : "unknown");
        return 0;
    }
    // Word 1 of the header is the version, and word 7, at byte 28, the section count. The header
    // check tests the version but not the count, so the count is bounded here before it sizes the
    // table.
    const uint32_t version = get_u32(blob + 4);
    const uint32_t count = get_u32(blob + 28);
    if (count < 1 || count > 256) {
        set_error("its header declares " + std::to_string(count) + " sections (1 to 256 are possible)");
        return 0;
    }
    // Zeroed memory matters: entries that parsing never reaches keep a null owned pointer, so the
    // cleanup loop can free all count entries after an early failure.
    Section* table = (Section*)calloc(count, sizeof(Section));
    if (!table) {
        set_error("out of memory");
        return 0;
    }

    Timing t{};
    uint32_t seen = 0;
    bool ok = parse_sections(blob, size, table, count, cpu != nullptr, &seen, t);
    if (ok) {
        // Bits required but not seen. If the requirements are 0b0110 and seen is 0b0010, missing
        // is 0b0100 and the message names section 2.
        const uint32_t missing = required_sections(version) & ~seen;
        for (uint32_t id = 1; id < 32 && missing; id++)
            if (missing & (1u << id)) {
                set_error("the " + std::string(section_name(id)) + " section is missing");
                break;
            }
        ok = missing == 0;
    }
    if (ok) {
        // Set before the first section is applied, because even a failure in that one may have
        // changed the machine.
        if (applied)
            *applied = 1;
        for (uint32_t i = 0; i < count && ok; ++i) {
            ok = apply_section(table[i], cpu, t);
            if (!ok)
                set_error("the " + std::string(section_name(table[i].id)) + " section could not be applied");
        }
    }
    // Runs on success and failure alike, after the last use of any section's data.
    for (uint32_t i = 0; i < count; ++i)
        free(table[i].owned);
    free(table);
    if (!ok)
        return 0;

    overlay_watch_invalidate_after_ram_restore();
    fprintf(stderr,
            "savestate: load_timing read=0.0 inflate=%.1f apply_ram=%.1f apply_vram=%.1f apply_spuram=%.1f "
            "apply_other=%.1f total=%.1f ms (file=%zu)\n",
            ms(t.inflate), ms(t.ram), ms(t.vram), ms(t.spu_ram), ms(t.other), ms(psx_perf_counter() - start), size);
    return 1;
}

int boot_state_load_buffer(const uint8_t* blob, size_t size, uint32_t bios_id, uint32_t entry_id, CPUState* cpu)
{
    return boot_state_load_buffer_tracked(blob, size, bios_id, entry_id, cpu, nullptr);
}

// Clears applied itself, since failures before the buffer loader is called would otherwise leave
// the caller's old value in place.
int boot_state_load_tracked(const char* path, uint32_t bios_id, uint32_t entry_id, CPUState* cpu, int* applied)
{
    if (applied)
        *applied = 0;
    s_last_error[0] = 0;
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        set_error(std::string("it cannot be opened: ") + (path ? strerror(errno) : "no path"));
        fprintf(stderr, "boot_state: reject — missing %s\n", path ? path : "(null)");
        return 0;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    // Covers a failed seek to the end too, as size then keeps its initial -1. The reason is
    // recorded before fclose, which may change errno.
    if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
        set_error(std::string("its size cannot be read: ") + strerror(errno));
        fclose(f);
        return 0;
    }
    if (size < (long)BOOT_STATE_HEADER_BYTES || size > (long)BOOT_STATE_MAX_BYTES) {
        set_error("it is " + std::to_string(size) + " bytes long (" + std::to_string(BOOT_STATE_HEADER_BYTES) +
                  " to " + std::to_string(BOOT_STATE_MAX_BYTES) + " are possible)");
        fprintf(stderr, "boot_state: reject — bad size %ld for %s\n", size, path);
        fclose(f);
        return 0;
    }
    uint8_t* blob = (uint8_t*)malloc((size_t)size);
    // A short read at end of file need not set errno. Clearing it first keeps an old error from
    // being reported and lets 0 select the "shorter than it was" text.
    errno = 0;
    const bool read = blob && fread(blob, 1, (size_t)size, f) == (size_t)size;
    if (!read)
        set_error(!blob ? std::string("out of memory")
                        : std::string("it cannot be read whole: ") + (errno ? strerror(errno) : "it is shorter than it was"));
    fclose(f);
    const int ok = read ? boot_state_load_buffer_tracked(blob, (size_t)size, bios_id, entry_id, cpu, applied) : 0;
    // Freeing is fine after the load returns, because the section table that pointed into the blob
    // is gone by then. It also covers a failed allocation, where blob is null.
    free(blob);
    return ok;
}

int boot_state_load(const char* path, uint32_t bios_id, uint32_t entry_id, CPUState* cpu)
{
    return boot_state_load_tracked(path, bios_id, entry_id, cpu, nullptr);
}

} // extern "C"
