// The toolchain the code generator host builds with: a portable pack (a
// folder with bin/cmake, bin/clang and lld, and "vorlen-toolchain.json"
// naming its version) found in the places the host searches, or else the
// system's own cmake and C++ compiler on PATH; its health (the tools run
// and a probe program compiles and links), its activation for the
// programs the host starts, and the quiet process helper every host step
// uses. Results are 1/0; nothing here writes messages.
#pragma once
#include <string>
#include <vector>

// Runs argv (argv[0] a path or a name on PATH) in cwd (empty: this
// process's) with its output read and dropped; its exit code, -1 when it
// could not be started. extra_path is put before PATH for the child.
int codegen_run_quiet(const std::vector<std::string>& argv, const std::string& cwd,
                      const std::string& extra_path = std::string());
// The same, with at most max bytes of its output (stdout and stderr) kept
// in *out when out is given.
int codegen_run_capture(const std::vector<std::string>& argv, const std::string& cwd, std::string* out, size_t max,
                        const std::string& extra_path = std::string());

// The per-user folders packs are kept in, first occurrence first.
std::vector<std::string> codegen_toolchain_cache_bases();
// The bin folder of a pack directly in folder or in one of its
// sub-folders (not starting with "." nor ending ".broken"); empty when
// none.
std::string codegen_pack_bin_under(const std::string& folder);
// The bin folder of the first pack in the search order: the generator's
// reported bin folder, the KELVANITE_TOOLCHAIN_DIR setting, the project's
// stamp "toolchain/.kelvanite-bin", the project's "toolchain" folder, then
// each cache base's "latest", "offline" and the base itself.
std::string codegen_resolve_toolchain_bin();
// The pack's version text, or empty.
std::string codegen_pack_version(const std::string& pack_root);
// -1, 0 or 1 (a leading "v" skipped, numeric parts compared, anything else
// ends a side: 1.0.14-rc1 equals 1.0.14, 1.0 is below 1.0.0).
int codegen_version_cmp(const char* a, const char* b);
// Puts the bin folder (and its pack's python/) before PATH, and the pack
// root into VORLEN_TOOLCHAIN_DIR, ZLIB_ROOT and CMAKE_PREFIX_PATH. 0 when
// PATH would grow past 8191 characters (nothing is cut or changed then).
int codegen_activate_toolchain(const std::string& bin);
// cmake and clang run, the linker is there and a probe program links.
int codegen_pack_bin_is_healthy(const std::string& bin);
// The system's cmake and C++ compiler run and a probe program links.
int codegen_system_toolchain_healthy();
// The pack of bin is recent enough (1.0.14 or later) and healthy; then it
// is activated (cmake and compiler set). 0 for an empty bin.
int codegen_pack_ready(const std::string& bin);
// The active toolchain is usable: a pack found, recent enough (1.0.14 or
// later) and healthy (then activated), or the system's toolchain healthy.
int codegen_toolchain_ready();
