// Shared objects through the dynamic loader. The export list is read from
// the module's own dynamic section as the loader mapped it, so nothing of
// the file is parsed twice.
#include "platform/psx_modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <stdint.h>
#include <string.h>

// x86-64 and AArch64 are the hosts; both use 64-bit ELF.
static_assert(sizeof(ElfW(Addr)) == 8, "64-bit ELF hosts only");

namespace {

void copy_text(char* out, size_t size, const char* text)
{
    if (!out || size == 0) return;
    if (!text) text = "unknown error";
    strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}

struct link_map* module_map(void* module)
{
    struct link_map* map = nullptr;
    if (!module || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

// The loader relocates the dynamic section's addresses in place on most
// targets and leaves them as file offsets on a few.
uintptr_t dyn_address(const struct link_map* map, ElfW(Addr) value)
{
    return value < map->l_addr ? map->l_addr + value : value;
}

// Number of dynamic symbols from the GNU hash table: one past the highest
// index any bucket chain reaches.
size_t gnu_hash_symbol_count(const uint32_t* table)
{
    const uint32_t buckets = table[0], first = table[1], bloom_words = table[2];
    const uint32_t* bucket = table + 4 + bloom_words * (sizeof(ElfW(Addr)) / 4);
    const uint32_t* chain = bucket + buckets;
    uint32_t last = 0;
    for (uint32_t i = 0; i < buckets; ++i)
        if (bucket[i] > last) last = bucket[i];
    if (last < first) return first;
    while (!(chain[last - first] & 1u)) ++last;
    return (size_t)last + 1;
}

} // namespace

extern "C" {

void* psx_module_open(const char* path, char* error, size_t error_size)
{
    if (error && error_size) error[0] = '\0';
    if (!path) {
        copy_text(error, error_size, "no path");
        return nullptr;
    }
    dlerror();
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) copy_text(error, error_size, dlerror());
    return module;
}

void* psx_module_symbol(void* module, const char* name)
{
    struct link_map* own = module_map(module);
    if (!own || !name) return nullptr;
    dlerror();
    void* address = dlsym(module, name);
    if (!address) return nullptr;
    // dlsym also searches the module's dependencies; only its own counts
    Dl_info info;
    struct link_map* from = nullptr;
    if (!dladdr1(address, &info, (void**)&from, RTLD_DL_LINKMAP) || from != own) return nullptr;
    return address;
}

int psx_module_exports(void* module, int (*visit)(void* user, const char* name), void* user)
{
    struct link_map* map = module_map(module);
    if (!map || !map->l_ld) return -1;
    const ElfW(Sym)* symbols = nullptr;
    const char* strings = nullptr;
    size_t strings_size = 0, count = 0;
    const uint32_t* sysv_hash = nullptr;
    const uint32_t* gnu_hash = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symbols = (const ElfW(Sym)*)dyn_address(map, d->d_un.d_ptr); break;
        case DT_STRTAB: strings = (const char*)dyn_address(map, d->d_un.d_ptr); break;
        case DT_STRSZ: strings_size = d->d_un.d_val; break;
        case DT_HASH: sysv_hash = (const uint32_t*)dyn_address(map, d->d_un.d_ptr); break;
        case DT_GNU_HASH: gnu_hash = (const uint32_t*)dyn_address(map, d->d_un.d_ptr); break;
        default: break;
        }
    }
    if (!symbols || !strings) return -1;
    if (sysv_hash) count = sysv_hash[1];
    else if (gnu_hash) count = gnu_hash_symbol_count(gnu_hash);
    int visited = 0;
    for (size_t i = 1; i < count; ++i) {
        const ElfW(Sym)& s = symbols[i];
        const unsigned type = ELF64_ST_TYPE(s.st_info), bind = ELF64_ST_BIND(s.st_info);
        if (s.st_shndx == SHN_UNDEF || s.st_name >= strings_size) continue;
        if (type != STT_FUNC && type != STT_GNU_IFUNC) continue;
        if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
        if (ELF64_ST_VISIBILITY(s.st_other) != STV_DEFAULT) continue;
        ++visited;
        if (visit && visit(user, strings + s.st_name)) break;
    }
    return visited;
}

void psx_module_close(void* module)
{
    if (module) dlclose(module);
}

} // extern "C"
