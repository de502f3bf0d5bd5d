/* Installs the mods area: its row in the core (guest-function dispatch)
   and the built-in plug-ins of the program into the plug-in registry.
   Called once by the runtime's install, in area order. */
#ifndef PSX_MODS_INSTALL_H
#define PSX_MODS_INSTALL_H

#ifdef __cplusplus
#include <cstddef>

namespace KelvaniteV4 {

// One plug-in built into the program: its id, activation, option-changed
// callback (null: options wait for the next session) and, when it has
// hooks that must exist before activation arms them, their registration.
struct ModBuiltinPlugin {
    const char* id;
    void (*activate)(void);
    int (*option_changed)(const char* option, const char* value);
    void (*register_hooks)(void) = nullptr;
};

// The built-in plug-ins, registered by mods_install() in this order.
const ModBuiltinPlugin* mod_builtin_plugins(size_t* count);
// Registers them; a second call finds the slots taken and keeps the first.
void mod_register_builtin_plugins();

} // namespace KelvaniteV4

extern "C" {
#endif

void mods_install(void);

#ifdef __cplusplus
}
#endif

#endif
