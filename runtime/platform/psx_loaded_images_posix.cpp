// The image list from dl_iterate_phdr, kept in two static tables: a refresh
// fills the one readers are not using and then switches, so a lookup from a
// signal handler never sees a half-written table. Paths of the program
// itself come from /proc/self/exe.
#include "platform/psx_loaded_images.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int kMaxModules = 256;
constexpr int kMaxSegments = 8;
constexpr size_t kPathCap = 512;

struct Module {
    uint64_t base;
    int segments;
    uint64_t lo[kMaxSegments], hi[kMaxSegments];
    bool exec[kMaxSegments];
    char path[kPathCap];
};

struct Table {
    int count;
    bool have_main;
    uint64_t main_base, main_text_lo, main_text_hi;
    Module modules[kMaxModules];
};

Table s_tables[2];
std::atomic<int> s_active{-1};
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
    if (t->count >= kMaxModules)
        return 1;
    Module& m = t->modules[t->count];
    m.segments = 0;
    uint64_t lowest = ~0ull;
    for (int i = 0; i < info->dlpi_phnum && m.segments < kMaxSegments; i++) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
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
    m.base = lowest & ~uint64_t(4095);
    const bool is_main = t->count == 0; // the loader lists the program first
    if (is_main) {
        char self[kPathCap];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = 0;
        copy_path(m.path, self);
        for (int s = 0; s < m.segments; s++) {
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
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
        out[0] = info->dlpi_adds;
        out[1] = info->dlpi_subs;
    }
    return 1; // the counters are the same in every entry
}

const Table* active()
{
    const int i = s_active.load(std::memory_order_acquire);
    return i < 0 ? nullptr : &s_tables[i];
}

const char* short_name(const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

} // namespace

extern "C" {

void psx_modules_refresh(void)
{
    std::lock_guard<std::mutex> lock(s_refresh_lock);
    unsigned long long changes[2] = {0, 0};
    dl_iterate_phdr(count_changes, changes);
    if (s_active.load(std::memory_order_relaxed) >= 0 && changes[0] == s_seen_adds && changes[1] == s_seen_subs)
        return;
    const int next = s_active.load(std::memory_order_relaxed) == 0 ? 1 : 0;
    Table& t = s_tables[next];
    t.count = 0;
    t.have_main = false;
    dl_iterate_phdr(add_module, &t);
    s_active.store(next, std::memory_order_release);
    s_seen_adds = changes[0];
    s_seen_subs = changes[1];
}

int psx_module_find(uint64_t address, int executable, uint64_t* base, const char** path)
{
    const Table* t = active();
    if (!t)
        return 0;
    for (int i = 0; i < t->count; i++) {
        const Module& m = t->modules[i];
        for (int s = 0; s < m.segments; s++) {
            if (address < m.lo[s] || address >= m.hi[s] || (executable && !m.exec[s]))
                continue;
            if (base)
                *base = m.base;
            if (path)
                *path = m.path;
            return 1;
        }
    }
    return 0;
}

int psx_module_main_text(uint64_t* base, uint64_t* text_lo, uint64_t* text_hi)
{
    const Table* t = active();
    if (!t || !t->have_main)
        return 0;
    if (base)
        *base = t->main_base;
    if (text_lo)
        *text_lo = t->main_text_lo;
    if (text_hi)
        *text_hi = t->main_text_hi;
    return 1;
}

int psx_symbol_lookup(uint64_t address, char* name, size_t name_cap, uint64_t* displacement, char* module,
                      size_t module_cap, uint64_t* module_base)
{
    if (name && name_cap)
        name[0] = 0;
    if (module && module_cap)
        module[0] = 0;
    if (displacement)
        *displacement = 0;
    psx_modules_refresh();
    uint64_t base = 0;
    const char* path = nullptr;
    if (!psx_module_find(address, 0, &base, &path))
        return 0;
    if (module_base)
        *module_base = base;
    if (module && module_cap) {
        std::strncpy(module, short_name(path), module_cap - 1);
        module[module_cap - 1] = 0;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) && info.dli_sname && info.dli_saddr && name && name_cap) {
        int status = -1;
        char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        const char* shown = status == 0 && plain ? plain : info.dli_sname;
        std::strncpy(name, shown, name_cap - 1);
        name[name_cap - 1] = 0;
        std::free(plain);
        if (displacement)
            *displacement = address - reinterpret_cast<uint64_t>(info.dli_saddr);
    }
    return 1;
}

} // extern "C"
