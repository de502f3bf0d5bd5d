// The image list from the process's module list, into the shared image
// table (psx_image_table.h). Each image is one range (the whole mapped
// image) plus its code sections; names near an address come from the
// image's export directory, since a PE image carries no other symbols at
// run time.
#include "platform/psx_loaded_images.h"

#include "platform/psx_image_table.h"
#include "platform/psx_win32_text.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace psx_images;

// Fills the shared image table from the process's module handles and finds symbol names by reading
// export directories in mapped images. psx_modules_refresh holds this lock while it lists the
// handles, compares them with s_seen and, on a change, rebuilds the idle table through add_module
// and publishes it. psx_symbol_lookup gets the image base from symbol_lookup_start and passes it
// to nearest_export, which works because that base is the module handle itself.
std::mutex s_refresh_lock;
std::vector<HMODULE> s_seen;

const IMAGE_NT_HEADERS* nt_headers(HMODULE module)
{
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    // e_lfanew is the offset of the NT headers from the image base.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

void add_module(Table& t, HMODULE h, bool is_main)
{
    const IMAGE_NT_HEADERS* nt = nt_headers(h);
    if (!nt || t.count >= kMaxModules) return;
    Module& m = t.modules[t.count];
    m.base = reinterpret_cast<uint64_t>(h);
    m.segments = 1;
    m.lo[0] = m.base;
    m.hi[0] = m.base + nt->OptionalHeader.SizeOfImage;
    // Segment 0 spans the whole image and is marked non-executable, so a plain lookup matches any
    // address in the image while an executable-only one has to hit a code section added below.
    m.exec[0] = false;
    const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt);
    // Segment 0 takes one slot, so at most seven code sections are recorded.
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections && m.segments < kMaxSegments; ++i, ++s) {
        if (!(s->Characteristics & IMAGE_SCN_MEM_EXECUTE)) continue;
        m.lo[m.segments] = m.base + s->VirtualAddress;
        // A section with a zero VirtualSize falls back to its raw size, which keeps its range from
        // being empty.
        m.hi[m.segments] = m.lo[m.segments] + (s->Misc.VirtualSize ? s->Misc.VirtualSize : s->SizeOfRawData);
        m.exec[m.segments] = true;
        // The program's first code section sets the main text range; later ones are only added as
        // segments.
        if (is_main && !t.have_main) {
            t.have_main = true;
            t.main_base = m.base;
            t.main_text_lo = m.lo[m.segments];
            t.main_text_hi = m.hi[m.segments];
        }
        m.segments++;
    }
    wchar_t wide[kPathCap];
    const DWORD n = GetModuleFileNameW(h, wide, kPathCap);
    // A return equal to the buffer size means the path was cut, and then an empty path is stored
    // instead of a partial one.
    const std::string path = n > 0 && n < kPathCap ? psx_win32::narrow(wide, n) : std::string();
    const size_t len = path.size() < kPathCap - 1 ? path.size() : kPathCap - 1;
    std::memcpy(m.path, path.data(), len);
    m.path[len] = 0;
    t.count++;
}

// The exported function nearest below address in the image at base.
const char* nearest_export(uint64_t base, uint64_t address, uint64_t* at)
{
    const HMODULE h = reinterpret_cast<HMODULE>(base);
    const IMAGE_NT_HEADERS* nt = nt_headers(h);
    if (!nt) return nullptr;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // An image without exports has no directory to read; the caller then reports the image with an
    // empty name.
    if (dir.VirtualAddress == 0 || dir.Size == 0) return nullptr;
    const auto* b = reinterpret_cast<const unsigned char*>(h);
    const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(b + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(b + exp->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(b + exp->AddressOfNameOrdinals);
    const auto* functions = reinterpret_cast<const DWORD*>(b + exp->AddressOfFunctions);
    const char* best = nullptr;
    uint64_t best_at = 0;
    // Walks the name table, so functions exported by ordinal alone are not considered.
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
        // The ordinal table maps a name's index to its index in the function table; entries
        // outside that table are skipped.
        if (ordinals[i] >= exp->NumberOfFunctions) continue;
        const DWORD rva = functions[ordinals[i]];
        // An address inside the export directory itself is the text of a forward to another DLL,
        // not code.
        if (rva >= dir.VirtualAddress && rva - dir.VirtualAddress < dir.Size) continue; // forwarder
        const uint64_t where = base + rva;
        // Names are not in address order, so all are compared. With exports at 0x1000 and 0x2000
        // above base, an address at 0x1800 picks the first, and the caller reports displacement
        // 0x800.
        if (where <= address && where >= best_at) {
            best = reinterpret_cast<const char*>(b + names[i]);
            best_at = where;
        }
    }
    *at = best_at;
    return best;
}

} // namespace

extern "C" {

void psx_modules_refresh(void)
{
    std::lock_guard<std::mutex> lock(s_refresh_lock);
    std::vector<HMODULE> now(64);
    for (;;) {
        DWORD needed = 0;
        // On failure the published table and s_seen stay as they were.
        if (!EnumProcessModules(GetCurrentProcess(), now.data(), DWORD(now.size() * sizeof(HMODULE)), &needed))
            return;
        if (needed <= now.size() * sizeof(HMODULE)) {
            now.resize(needed / sizeof(HMODULE));
            break;
        }
        // needed is in bytes. With 8-byte handles the first 64 slots hold 512 bytes; if 800 are
        // needed, the next try has 100 + 16 slots, the spare ones covering modules loaded between
        // the calls.
        now.resize(needed / sizeof(HMODULE) + 16);
    }
    // Compares handles in order, so a changed order also causes a rebuild.
    if (table_ready() && now == s_seen)
        return;
    Table& t = table_to_fill();
    const HMODULE program = GetModuleHandleW(nullptr);
    // The program goes in first, so the capacity limit cannot drop it, and the loop below skips
    // its handle to avoid a second entry.
    add_module(t, program, true);
    for (HMODULE h : now)
        if (h != program) add_module(t, h, false);
    table_publish();
    s_seen = now;
}

int psx_symbol_lookup(uint64_t address, char* name, size_t name_cap, uint64_t* displacement, char* module,
                      size_t module_cap, uint64_t* module_base)
{
    uint64_t base = 0;
    if (!symbol_lookup_start(address, name, name_cap, displacement, module, module_cap, module_base, &base))
        return 0;
    uint64_t at = 0;
    const char* symbol = nearest_export(base, address, &at);
    // displacement is set only together with a name; otherwise it keeps the 0 from
    // symbol_lookup_start.
    if (symbol && name && name_cap) {
        symbol_name_copy(symbol, name, name_cap);
        if (displacement)
            *displacement = address - at;
    }
    return 1;
}

} // extern "C"
