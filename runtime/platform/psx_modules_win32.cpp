// DLLs through the Windows loader. A module is loaded by its full path with
// the altered search order, so its own dependencies come from its folder
// and no search can put another file in its place; the export list is read
// from the export directory of the image as the loader mapped it.
#include "platform/psx_modules.h"

#include "platform/psx_win32_text.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

namespace {

void copy_text(char* out, size_t size, const std::string& text)
{
    if (!out || size == 0) return;
    snprintf(out, size, "%s", text.c_str());
}

const IMAGE_NT_HEADERS* nt_headers(HMODULE module)
{
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

// 1 when the image's section holding rva may run code.
bool rva_is_code(const IMAGE_NT_HEADERS* nt, DWORD rva)
{
    const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
        const DWORD size = s->Misc.VirtualSize ? s->Misc.VirtualSize : s->SizeOfRawData;
        if (rva >= s->VirtualAddress && rva - s->VirtualAddress < size)
            return (s->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
    }
    return false;
}

} // namespace

extern "C" {

void* psx_module_open(const char* path, char* error, size_t error_size)
{
    if (error && error_size) error[0] = '\0';
    if (!path || !*path || !strpbrk(path, "/\\")) {
        copy_text(error, error_size,
                  std::string("Cannot load module \"") + (path ? path : "") + "\": a module is loaded by its path.");
        return nullptr;
    }
    // LoadLibraryEx takes the altered search order only from a full path
    const std::wstring wide = psx_win32::widen(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n + 1);
        n = GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size()) {
        copy_text(error, error_size,
                  psx_win32::error_text(std::string("Cannot load module \"") + path + "\"", GetLastError()));
        return nullptr;
    }
    full.resize(n);
    // no "cannot find" boxes: the error comes back here
    DWORD old_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
    HMODULE h = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD code = GetLastError();
    SetThreadErrorMode(old_mode, nullptr);
    if (!h)
        copy_text(error, error_size, psx_win32::error_text(std::string("Cannot load module \"") + path + "\"", code));
    return h;
}

void* psx_module_symbol(void* module, const char* name)
{
    if (!module || !name) return nullptr;
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
    if (!address) return nullptr;
    // a forwarded export lands in another DLL; only the module's own counts
    HMODULE from = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &from) ||
        from != static_cast<HMODULE>(module))
        return nullptr;
    return address;
}

int psx_module_exports(void* module, int (*visit)(void* user, const char* name), void* user)
{
    if (!module) return -1;
    const HMODULE h = static_cast<HMODULE>(module);
    const IMAGE_NT_HEADERS* nt = nt_headers(h);
    if (!nt) return -1;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0) return -1;
    const auto* base = reinterpret_cast<const unsigned char*>(h);
    const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exp->AddressOfNameOrdinals);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exp->AddressOfFunctions);
    int visited = 0;
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
        if (ordinals[i] >= exp->NumberOfFunctions) continue;
        const DWORD rva = functions[ordinals[i]];
        // forwarders point back into the export directory; data is not code
        if (rva >= dir.VirtualAddress && rva - dir.VirtualAddress < dir.Size) continue;
        if (!rva_is_code(nt, rva)) continue;
        ++visited;
        if (visit && visit(user, reinterpret_cast<const char*>(base + names[i]))) break;
    }
    return visited;
}

void psx_module_close(void* module)
{
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

} // extern "C"
