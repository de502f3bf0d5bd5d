// The loaded-image table and the lookups that read it (psx_image_table.h);
// the image lists themselves come from psx_loaded_images_<os>.cpp.
#include "platform/psx_image_table.h"

#include "platform/psx_loaded_images.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

namespace psx_images {

namespace {

// Holds two image tables and an atomic index naming the one readers use. A refresh takes the idle
// table from table_to_fill, fills it and calls table_publish, which flips the index; a lookup
// loads the index once and stays on that table. The symbol lookups enter through
// symbol_lookup_start, which refreshes first and then searches. Until the first publish the index
// is -1 and the module lookups return 0.
Table s_tables[2];
std::atomic<int> s_active{-1};

const Table* active()
{
    // Acquire pairs with the release store in table_publish: a reader that sees the new index also
    // sees the entries written before it.
    const int i = s_active.load(std::memory_order_acquire);
    return i < 0 ? nullptr : &s_tables[i];
}

// -1 and 1 give 0, 0 gives 1. table_to_fill and table_publish agree on the slot only while the
// index stays put between them, hence the refresh lock.
int next_index() { return s_active.load(std::memory_order_relaxed) == 0 ? 1 : 0; }

} // namespace

Table& table_to_fill()
{
    Table& t = s_tables[next_index()];
    // Old entries stay in modules, but lookups stop at count.
    t.count = 0;
    t.have_main = false;
    return t;
}

void table_publish() { s_active.store(next_index(), std::memory_order_release); }

bool table_ready() { return s_active.load(std::memory_order_relaxed) >= 0; }

const char* short_name(const char* path)
{
    const char* name = path ? path : "";
    for (const char* p = name; *p; ++p) {
#ifdef _WIN32
        if (*p == '\\')
            name = p + 1;
#endif
        if (*p == '/')
            name = p + 1;
    }
    return name;
}

int symbol_lookup_start(uint64_t address, char* name, size_t name_cap, uint64_t* displacement, char* module,
                        size_t module_cap, uint64_t* module_base, uint64_t* base)
{
    if (name && name_cap)
        name[0] = 0;
    if (module && module_cap)
        module[0] = 0;
    if (displacement)
        *displacement = 0;
    psx_modules_refresh();
    const char* path = nullptr;
    // base must not be null, since it is read below. Passing 0 for executable lets data addresses
    // match too.
    if (!psx_module_find(address, 0, base, &path))
        return 0;
    if (module_base)
        *module_base = *base;
    if (module && module_cap) {
        std::strncpy(module, short_name(path), module_cap - 1);
        module[module_cap - 1] = 0;
    }
    return 1;
}

void symbol_name_copy(const char* symbol, char* name, size_t name_cap)
{
    int status = -1;
    char* plain = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    // A name that is not mangled, such as a plain C one, fails to demangle and is shown as it is.
    const char* shown = status == 0 && plain ? plain : symbol;
    // name_cap must be at least 1, or the subtraction wraps; strncpy adds no terminator when it
    // cuts.
    std::strncpy(name, shown, name_cap - 1);
    name[name_cap - 1] = 0;
    std::free(plain);
}

} // namespace psx_images

extern "C" {

int psx_module_find(uint64_t address, int executable, uint64_t* base, const char** path)
{
    const psx_images::Table* t = psx_images::active();
    if (!t)
        return 0;
    for (int i = 0; i < t->count; i++) {
        const psx_images::Module& m = t->modules[i];
        for (int s = 0; s < m.segments; s++) {
            // Ranges are half-open: hi itself is already outside the segment.
            if (address < m.lo[s] || address >= m.hi[s] || (executable && !m.exec[s]))
                continue;
            if (base)
                *base = m.base;
            // Points into the table rather than to a copy, so a later refill of that slot
            // overwrites the text.
            if (path)
                *path = m.path;
            return 1;
        }
    }
    return 0;
}

int psx_module_main_text(uint64_t* base, uint64_t* text_lo, uint64_t* text_hi)
{
    const psx_images::Table* t = psx_images::active();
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

} // extern "C"
