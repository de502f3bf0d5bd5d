// The plug-in audit report.
#include "host/startup/mod_plugin_audit.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/host_paths.h"
#include "mods/mod_plugin_registry.h"

// Looks for the audit switch, gathers the folders named after it, has the registry compare them
// with the registered plug-ins, and prints counts, problems and a verdict. The exit code follows
// the verdict, and without the switch nothing is read or printed.
int mod_plugin_audit_request(int argc, char** argv, FILE* out)
{
    int at = 1;
    while (at < argc && std::strcmp(argv[at], "--audit-mod-plugins") != 0)
        at++;
    if (at >= argc)
        return -1;
    std::vector<std::filesystem::path> roots;
    // The next word starting with two dashes ends the list: "mods extra --x" gives two folders.
    for (int i = at + 1; i < argc && std::strncmp(argv[i], "--", 2) != 0; i++)
        roots.push_back(KelvaniteV4::path_from_utf8(argv[i]));
    const KelvaniteV4::ModPluginAudit audit = KelvaniteV4::mod_audit_registered_plugins(roots);
    const size_t registered = KelvaniteV4::mod_registered_plugin_ids().size();
    std::fprintf(out, "mod plugin audit: %zu manifest(s), %zu declared id(s), %zu registered id(s)\n",
                 size_t(audit.manifest_count), audit.declared_ids.size(), registered);
    for (const std::string& e : audit.manifest_errors)
        std::fprintf(out, "  manifest error: %s\n", e.c_str());
    for (const std::string& id : audit.undeclared_ids)
        std::fprintf(out, "  UNDECLARED (can never run): %s\n", id.c_str());
    // Without any folder the audit fails, since nothing was compared.
    const bool pass = !roots.empty() && audit.manifest_errors.empty() && audit.undeclared_ids.empty();
    std::fprintf(out, "mod plugin audit: %s\n", pass ? "PASS" : "FAIL");
    std::fflush(out);
    return pass ? 0 : 1;
}
