// Data shards: recording from the memory-bus notes, the in-memory buckets,
// replay at function entry, the ".dss" files and the statistics.
#include "overlay/data_shards.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/crc32.h"
#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "overlay/data_shard_file.h"
#include "overlay/overlay_cache_paths.h"
#include "platform/psx_dirs.h"
#include "platform/psx_files.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

// Skips a guest function when an earlier call with the same inputs has been recorded. Function
// entry looks for a shard whose arguments and read bytes match the present state and replays it;
// failing that, it arms a recording. While armed, the bus notes mark the bytes read and written,
// and the matching return turns the marks into a shard that is kept in memory and written to disk.
// There is one recording at a time, held in file-wide state, and an event it cannot represent
// poisons it, so that the return discards it.
constexpr uint32_t kBudget = 0x400000u; // bytes one recording may touch
// Rounded up to 0x801 pages: the scratchpad fills just the first 0x400 bytes of the last one, so
// page loops must clip to the space size.
constexpr uint32_t kPageCount = (DS_SPACE_SIZE + 0xFFFu) >> 12;
constexpr uint32_t kChunk = 2048;        // cycles charged between interrupt checks
// Upper bound for both halves of a file: every byte of the space touched, each with an 8-byte
// range of its own.
constexpr uint64_t kFileLimit = DS_HEADER_SIZE + 2ull * (DS_SPACE_SIZE + 8ull * DS_SPACE_SIZE);

// The values index Stats::by_cause, so a new cause needs a larger array there.
enum Cause { CAUSE_MMIO, CAUSE_DMA, CAUSE_THREAD, CAUSE_BUDGET, CAUSE_STALE };

struct Stats {
    uint64_t enters, replays, armed, completed, poisoned, verify_fail, bytes_replayed, cycles_credited;
    uint32_t last_key, last_poison_key, shards;
    uint32_t by_cause[5];
};
Stats s_st;

int32_t s_enabled = 0;
// While this is empty, shards are neither loaded nor saved and live in memory alone.
std::string s_dir;

// The chains own their shards; ds_clear deletes them.
DsShard* s_buckets[64];
// Keys whose files were read. The set grows with every key, so no key's
// files are read twice however many functions are memoised.
std::unordered_set<uint32_t> s_loaded_keys;

// Recording.
int s_poisoned = 0;
// State at the armed entry. Stack pointer and return address later identify the return that
// belongs to it.
uint32_t s_arm_key = 0, s_arm_sp = 0, s_arm_ra = 0, s_arm_args[4];
const CPUState* s_arm_cpu = nullptr;
uint64_t s_arm_cycles = 0;
uint8_t* s_rd_flag = nullptr;
uint8_t* s_wr_flag = nullptr;
// Values as first read. The call may overwrite such a byte later, so memory at the return can no
// longer supply them.
uint8_t* s_rd_orig = nullptr;
// Pages with any mark, each listed once in order of first touch, so that clearing need not sweep
// the whole space.
std::vector<uint32_t> s_pages;
uint8_t s_page_touched[kPageCount];
uint32_t s_bytes_touched = 0;

// Different keys can share a bucket: 0x80010008 and 0x80010108 both give 2, so lookups must
// compare the full key.
inline uint32_t bucket_of(uint32_t key) { return (key >> 2) & 63u; }

// The first cause wins and later ones are not counted. The recording stays armed until its return,
// which then drops it.
void poison(Cause cause) {
    if (!g_ds_recording || s_poisoned) return;
    s_poisoned = 1;
    s_st.poisoned++;
    s_st.by_cause[cause]++;
    s_st.last_poison_key = s_arm_key;
}

// Shard-space offset of a guest address: 0 and *off set for RAM and the
// scratchpad, 1 for addresses that are ignored (BIOS ROM and above), 2 for
// device registers and other I/O.
int map_address(uint32_t address, uint32_t* off) {
    const uint32_t phys = address & 0x1FFFFFFFu;
    // True for the low 8 MiB of each segment; the mask then folds mirrors onto the installed RAM.
    // 0x80012345 and 0xA0012345 both become offset 0x12345.
    if ((address & 0x1F800000u) == 0) {
        *off = phys & g_psx_ram_mask;
        return 0;
    }
    if (phys >= 0x1F800000u && phys < 0x1F800400u) {
        *off = DS_SCRATCH_BASE + (phys - 0x1F800000u);
        return 0;
    }
    if (phys >= 0x1FC00000u) return 1;
    return 2;
}

uint8_t space_byte(uint32_t off) {
    if (off < DS_SCRATCH_BASE) return g_psx_ram[off];
    return memory_get_scratchpad_ptr()[off - DS_SCRATCH_BASE];
}

void touch_page(uint32_t off) {
    const uint32_t page = off >> 12;
    if (!s_page_touched[page]) {
        s_page_touched[page] = 1;
        s_pages.push_back(page);
    }
}

// Counts one more touched byte; false once the budget is spent.
bool count_byte() {
    if (++s_bytes_touched > kBudget) {
        poison(CAUSE_BUDGET);
        return false;
    }
    return true;
}

// The saved read values are left stale on purpose: they count only where a read flag is set, and
// setting it stores a fresh value.
void clear_touched() {
    for (uint32_t page : s_pages) {
        const uint32_t lo = page << 12, n = std::min<uint32_t>(0x1000u, DS_SPACE_SIZE - lo);
        memset(s_rd_flag + lo, 0, n);
        memset(s_wr_flag + lo, 0, n);
        s_page_touched[page] = 0;
    }
    s_pages.clear();
    s_bytes_touched = 0;
}

// Runs of flagged bytes over the touched pages (ascending); a run that ends
// a page goes on into the next page when that one starts right there.
void build_ranges(const uint8_t* flags, const uint8_t* source, bool from_memory, std::vector<DsRange>* ranges,
                  std::vector<uint8_t>* bytes) {
    bool open = false;
    uint32_t prev_page = 0;
    for (uint32_t page : s_pages) {
        // A skipped page holds no marks, so a run that reached the end of the previous page must
        // not continue across it.
        if (open && page != prev_page + 1) open = false;
        prev_page = page;
        const uint32_t lo = page << 12, hi = std::min<uint32_t>(lo + 0x1000u, DS_SPACE_SIZE);
        for (uint32_t off = lo; off < hi; ++off) {
            if (!flags[off]) {
                open = false;
                continue;
            }
            if (open) ranges->back().length++;
            else ranges->push_back(DsRange{off, 1});
            open = true;
            bytes->push_back(from_memory ? space_byte(off) : source[off]);
        }
    }
}

// All three arrays or none: after a partial failure everything is released, and the next arming
// tries again. calloc supplies the cleared flags a first recording needs.
bool arrays_ready() {
    if (s_rd_flag) return true;
    s_rd_flag = (uint8_t*)calloc(DS_SPACE_SIZE, 1);
    s_wr_flag = (uint8_t*)calloc(DS_SPACE_SIZE, 1);
    s_rd_orig = (uint8_t*)calloc(DS_SPACE_SIZE, 1);
    if (s_rd_flag && s_wr_flag && s_rd_orig) return true;
    free(s_rd_flag);
    free(s_wr_flag);
    free(s_rd_orig);
    s_rd_flag = s_wr_flag = s_rd_orig = nullptr;
    return false;
}

// Takes ownership and puts the newest shard first, so it is tried before older ones.
void insert(DsShard* s) {
    DsShard*& head = s_buckets[bucket_of(s->key)];
    s->next = head;
    head = s;
    s_st.shards++;
}

// A failed write is only reported; the shard remains usable in memory.
void persist(const DsShard& s) {
    if (s_dir.empty()) return;
    const std::filesystem::path path = std::filesystem::path(s_dir) / ds_shard_file_name(s);
    const std::vector<uint8_t> bytes = ds_shard_serialize(s);
    std::string error;
    if (!psx::atomic_write_file(path, bytes.data(), bytes.size(), &error))
        fprintf(stderr, "kelvanite: data shard %s not written: %s\n", path.string().c_str(), error.c_str());
}

struct LoadWalk {
    uint32_t key;
};

// Returns 0 for bad files too, which are reported and skipped. The parser compares the key inside
// the file with the wanted one, so a matching name alone is not enough when the key is non-zero.
int load_one(void* user, const char* name) {
    const LoadWalk* walk = (const LoadWalk*)user;
    const std::filesystem::path path = std::filesystem::path(s_dir) / name;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string error;
    std::vector<uint8_t> bytes;
    if (!in) {
        error = "It cannot be opened.";
    } else {
        // The stream was opened at its end, so the position is the file size; it is checked before
        // memory is allocated for it.
        const std::streamoff size = in.tellg();
        if (size < 0 || (uint64_t)size > kFileLimit) {
            error = "It is larger than any shard can be.";
        } else {
            bytes.resize((size_t)size);
            in.seekg(0);
            if (!in.read((char*)bytes.data(), size)) error = "It could not be read whole.";
        }
    }
    DsShard* s = new DsShard;
    if (error.empty() && ds_shard_parse(bytes.data(), bytes.size(), walk->key, s, &error)) {
        insert(s);
        return 0;
    }
    delete s;
    fprintf(stderr, "kelvanite: data shard %s skipped: %s\n", path.string().c_str(), error.c_str());
    return 0;
}

void load_key(uint32_t key) {
    // The key is marked even when no directory is set, so ds_init has to run before the first
    // lookup of a key for its files to be found.
    if (!s_loaded_keys.insert(key).second || s_dir.empty()) return;
    char pattern[32];
    snprintf(pattern, sizeof pattern, "%08X_*.dss", key);
    LoadWalk walk{key};
    psx_dir_match(s_dir.c_str(), pattern, PSX_DIR_FILES, load_one, &walk);
}

// Compares against live memory and stops at the first difference. A shard with no reads matches on
// its arguments alone.
bool reads_match(const DsShard& s) {
    size_t at = 0;
    for (const DsRange& r : s.reads)
        for (uint32_t i = 0; i < r.length; ++i, ++at)
            if (space_byte(r.address + i) != s.read_bytes[at]) return false;
    return true;
}

void replay(CPUState* cpu, DsShard& s) {
    size_t at = 0;
    for (const DsRange& r : s.writes) {
        const bool ram = r.address < DS_SCRATCH_BASE;
        // Turns a shard offset back into a guest address: RAM goes to 0x80000000 upward, and
        // scratchpad offset 0x800010 becomes 0x1F800010.
        const uint32_t base = ram ? 0x80000000u + r.address : 0x1F000000u + r.address;
        for (uint32_t i = 0; i < r.length; ++i) psx_write_byte(base + i, s.write_bytes[at++]);
        if (ram) dirty_ram_mark_executable_range(r.address, r.length);
    }
    // The order must equal the table in psx_datashard_ret, as slots are matched by position; hi
    // and lo follow in slots 17 and 18.
    static const uint8_t kRegs[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25};
    for (int i = 0; i < 17; ++i) cpu->gpr[kRegs[i]] = s.regs[i];
    cpu->hi = s.regs[17];
    cpu->lo = s.regs[18];
    s.replays++;
    s_st.replays++;
    s_st.bytes_replayed += s.write_bytes.size();
    // Taken before the loop because the interrupt checks receive the CPU state and could alter it.
    const uint32_t ra = cpu->gpr[31];
    // Charging in steps lets interrupts be checked along the way rather than after the whole call:
    // 5000 cycles go as 2048, 2048 and 904.
    for (uint64_t left = s.cycles; left > 0;) {
        const uint32_t n = (uint32_t)std::min<uint64_t>(left, kChunk);
        psx_advance_cycles(n);
        left -= n;
        psx_check_interrupts_at(cpu, ra);
    }
    s_st.cycles_credited += s.cycles;
    cpu->pc = ra;
}

// A byte read for the first time and not written before joins the read
// set with its value; a byte written joins the write set.
void note(uint32_t address, uint32_t n, bool write) {
    if (!g_ds_recording || s_poisoned) return;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t off = 0;
        const int kind = map_address(address + i, &off);
        if (kind == 1) continue;
        if (kind == 2) return poison(CAUSE_MMIO);
        // A read after the call's own write is no input, so it is left out. A byte read as 5 and
        // then set to 9 enters both sets, with 5 as the value to verify.
        if (s_wr_flag[off] || (!write && s_rd_flag[off])) continue;
        if (write) {
            s_wr_flag[off] = 1;
        } else {
            s_rd_flag[off] = 1;
            s_rd_orig[off] = space_byte(off);
        }
        touch_page(off);
        if (!count_byte()) return;
    }
}

} // namespace

void ds_init(const char* root, const char* game) {
    if (!root || !game) return;
    char id[OVERLAY_GAME_ID_MAX + 1];
    overlay_cache_game_id(game, id);
    const std::filesystem::path dir = std::filesystem::path(root) / id / "datashards";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        fprintf(stderr, "kelvanite: data shard folder %s cannot be created: %s\n", dir.string().c_str(),
                ec.message().c_str());
        // Without a folder, recording and replay still work, but nothing is kept on disk.
        s_dir.clear();
        return;
    }
    s_dir = dir.string();
}

void ds_set_enabled(int32_t flag) { s_enabled = flag ? 1 : 0; }

int32_t psx_datashard_enter(CPUState* cpu, uint32_t key) {
    if (!s_enabled || !cpu) return 0;
    s_st.enters++;
    s_st.last_key = key;
    if (g_ds_recording) {
        // The inner call runs normally and its accesses join the outer recording. Entering the
        // armed key again, or from another CPU state, poisons it instead.
        if (cpu == s_arm_cpu && key != s_arm_key) return 0; // nested call
        poison(CAUSE_STALE);
        return 0;
    }
    load_key(key);
    const uint32_t* a = &cpu->gpr[4];
    for (DsShard* s = s_buckets[bucket_of(key)]; s; s = s->next) {
        // The arguments are registers 4 to 7, compared as one block of 16 bytes.
        if (s->key != key || memcmp(s->args, a, sizeof s->args) != 0) continue;
        if (!reads_match(*s)) {
            s_st.verify_fail++;
            // Another shard with the same arguments may have been recorded with different memory
            // contents, so the search goes on.
            continue;
        }
        replay(cpu, *s);
        return 1;
    }
    if (!arrays_ready()) return 0;
    clear_touched();
    s_arm_sp = cpu->gpr[29];
    s_arm_ra = cpu->gpr[31];
    memcpy(s_arm_args, a, sizeof s_arm_args);
    s_arm_cpu = cpu;
    s_arm_key = key;
    s_arm_cycles = psx_get_cycle_count();
    s_poisoned = 0;
    s_st.armed++;
    // Set last, after the marks are cleared and the entry state is saved, so that notes start from
    // a complete setup.
    g_ds_recording = 1;
    return 0;
}

void psx_datashard_ret(CPUState* cpu) {
    // Returns of nested calls differ in stack pointer or return address and pass through without
    // ending the recording.
    if (!g_ds_recording || cpu != s_arm_cpu || cpu->gpr[29] != s_arm_sp || cpu->gpr[31] != s_arm_ra) return;
    g_ds_recording = 0;
    if (!s_poisoned) {
        // build_ranges joins runs only across neighbouring pages in ascending order, and the file
        // format requires ascending ranges.
        std::sort(s_pages.begin(), s_pages.end());
        DsShard* s = new DsShard;
        s->key = s_arm_key;
        memcpy(s->args, s_arm_args, sizeof s->args);
        build_ranges(s_rd_flag, s_rd_orig, false, &s->reads, &s->read_bytes);
        // Written bytes are taken from memory now, so only the final value of each is kept,
        // however often it was written.
        build_ranges(s_wr_flag, nullptr, true, &s->writes, &s->write_bytes);
        s->read_crc = crc32_compute(s->read_bytes.data(), s->read_bytes.size());
        static const uint8_t kRegs[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25};
        for (int i = 0; i < 17; ++i) s->regs[i] = cpu->gpr[kRegs[i]];
        s->regs[17] = cpu->hi;
        s->regs[18] = cpu->lo;
        s->cycles = psx_get_cycle_count() - s_arm_cycles;
        s_st.completed++;
        insert(s);
        persist(*s);
    }
    // Also needed after a poisoned recording, whose marks would otherwise leak into the next one.
    clear_touched();
    s_poisoned = 0;
}

void ds_note_read(uint32_t address, uint32_t n) { note(address, n, false); }
void ds_note_write(uint32_t address, uint32_t n) { note(address, n, true); }

void ds_note_dma_write(void) { poison(CAUSE_DMA); }
void ds_note_thread_switch(void) { poison(CAUSE_THREAD); }
void ds_note_mmio(void) { poison(CAUSE_MMIO); }

size_t ds_stats_json(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const int n = snprintf(
        buffer, size,
        "\"enabled\":%d,\"enters\":%llu,\"replays\":%llu,\"captures_armed\":%llu,\"captures_ok\":%llu,"
        "\"captures_poisoned\":%llu,\"verify_fail\":%llu,\"shards\":%u,\"bytes_replayed\":%llu,"
        "\"cyc_credited\":%llu,\"recording\":%d,\"last_key\":\"0x%08X\",\"last_poison_key\":\"0x%08X\","
        "\"poison_mmio\":%u,\"poison_dma\":%u,\"poison_thread\":%u,\"poison_budget\":%u,\"poison_stale\":%u",
        s_enabled, (unsigned long long)s_st.enters, (unsigned long long)s_st.replays,
        (unsigned long long)s_st.armed, (unsigned long long)s_st.completed, (unsigned long long)s_st.poisoned,
        (unsigned long long)s_st.verify_fail, s_st.shards, (unsigned long long)s_st.bytes_replayed,
        (unsigned long long)s_st.cycles_credited, g_ds_recording ? 1 : 0, s_st.last_key, s_st.last_poison_key,
        s_st.by_cause[CAUSE_MMIO], s_st.by_cause[CAUSE_DMA], s_st.by_cause[CAUSE_THREAD],
        s_st.by_cause[CAUSE_BUDGET], s_st.by_cause[CAUSE_STALE]);
    if (n < 0) return 0;
    // snprintf returns the length it wanted, so a cut-off text is reported as the size - 1
    // characters actually stored.
    return (size_t)n < size ? (size_t)n : size - 1;
}

void ds_clear(void) {
    for (DsShard*& head : s_buckets) {
        while (head) {
            DsShard* next = head->next;
            delete head;
            head = next;
        }
    }
    // Forgetting the keys lets the next entry read their files from disk again.
    s_loaded_keys.clear();
    // Must precede any new recording, as an interrupted one leaves marks behind.
    if (s_rd_flag) clear_touched();
    g_ds_recording = 0;
    s_poisoned = 0;
    s_arm_cpu = nullptr;
    s_st = Stats{};
}
