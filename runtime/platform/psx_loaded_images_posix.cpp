// The image list from dl_iterate_phdr, into the shared image table
// (psx_image_table.h). Paths of the program itself come from /proc/self/exe.
#include "platform/psx_loaded_images.h"

#include "platform/psx_image_table.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace {

using namespace psx_images;

// Fills the shared image table from the dynamic loader and resolves symbol names through dladdr.
// psx_modules_refresh holds this lock while it compares the loader's change counters with the
// saved ones, and walks the images through add_module only when they differ or no table exists
// yet. psx_symbol_lookup refreshes by way of symbol_lookup_start, then adds the name.
std::mutex s_refresh_lock;
unsigned long long s_seen_adds = ~0ull, s_seen_subs = ~0ull;

void copy_path(char* dst, const char* src)
{
    size_t n = 0;
    for (; src && src[n] && n + 1 < kPathCap; n++)
        dst[n] = src[n];
    dst[n] = 0;
}

int add_module(dl_phdr_info* info, size_t, void* data)
{
    Table* t = static_cast<Table*>(data);
    // A non-zero result ends dl_iterate_phdr, so images beyond the table's capacity are left out.
    if (t->count >= kMaxModules)
        return 1;
    Module& m = t->modules[t->count];
    m.segments = 0;
    uint64_t lowest = ~0ull;
    for (int i = 0; i < info->dlpi_phnum && m.segments < kMaxSegments; i++) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        // p_vaddr is relative to the image's load bias, so dlpi_addr is added to get the address
        // in memory.
        const uint64_t lo = info->dlpi_addr + ph.p_vaddr;
        m.lo[m.segments] = lo;
        m.hi[m.segments] = lo + ph.p_memsz;
        m.exec[m.segments] = (ph.p_flags & PF_X) != 0;
        m.segments++;
        if (lo < lowest)
            lowest = lo;
    }
    if (m.segments == 0)
        return 0;
    // Rounds down to a 4096-byte boundary: a lowest segment at 0x7f0000001040 gives base
    // 0x7f0000001000.
    m.base = lowest & ~uint64_t(4095);
    const bool is_main = t->count == 0; // the loader lists the program first
    if (is_main) {
        char self[kPathCap];
        // readlink writes no terminator, so one byte is kept back for it; on failure (-1) the path
        // becomes empty.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = 0;
        copy_path(m.path, self);
        for (int s = 0; s < m.segments; s++) {
            // Only the first executable segment becomes the main text range.
            if (m.exec[s]) {
                t->have_main = true;
                t->main_base = m.base;
                t->main_text_lo = m.lo[s];
                t->main_text_hi = m.hi[s];
                break;
            }
        }
    } else {
        copy_path(m.path, info->dlpi_name);
    }
    t->count++;
    return 0;
}

int count_changes(dl_phdr_info* info, size_t size, void* data)
{
    auto* out = static_cast<unsigned long long*>(data);
    // size is how much of the structure this loader fills in; the counters are read only when it
    // reaches past dlpi_subs.
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
        out[0] = info->dlpi_adds;
        out[1] = info->dlpi_subs;
    }
    return 1; // the counters are the same in every entry
}

} // namespace

extern "C" {

void psx_modules_refresh(void)
{
    std::lock_guard<std::mutex> lock(s_refresh_lock);
    unsigned long long changes[2] = {0, 0};
    dl_iterate_phdr(count_changes, changes);
    if (table_ready() && changes[0] == s_seen_adds && changes[1] == s_seen_subs)
        return;
    Table& t = table_to_fill();
    dl_iterate_phdr(add_module, &t);
    table_publish();
    // These were read before the image walk. An image loaded in between makes the next refresh see
    // different counters and retake the list.
    s_seen_adds = changes[0];
    s_seen_subs = changes[1];
}

int psx_symbol_lookup(uint64_t address, char* name, size_t name_cap, uint64_t* displacement, char* module,
                      size_t module_cap, uint64_t* module_base)
{
    uint64_t base = 0;
    if (!symbol_lookup_start(address, name, name_cap, displacement, module, module_cap, module_base, &base))
        return 0;
    Dl_info info{};
    // Without a symbol the result is still 1, with name empty and displacement 0, because the
    // image was found.
    if (dladdr(reinterpret_cast<void*>(address), &info) && info.dli_sname && info.dli_saddr && name && name_cap) {
        symbol_name_copy(info.dli_sname, name, name_cap);
        if (displacement)
            *displacement = address - reinterpret_cast<uint64_t>(info.dli_saddr);
    }
    return 1;
}

} // extern "C"
