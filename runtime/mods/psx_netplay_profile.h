/* Title netplay profiles: a title's native code describes how its netplay
   runs (simulation plug-in, optional renderer plug-in, shared settings,
   limits) and registers the record once; the session values and the
   identities derived from it live here. Plain C. */
#ifndef PSX_MODS_PSX_NETPLAY_PROFILE_H
#define PSX_MODS_PSX_NETPLAY_PROFILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VUDIvoNetplayProfile {
    const char* simulation_plugin;
    const char* version; /* 1..63 characters */
    int32_t rollback_supported;
    int32_t savestates_supported;
    int32_t boot_skip;
    uint32_t aspect_modes; /* bit n: mode n (0 4:3, 1 16:9, 2 21:9) */
    const char* renderer_plugin;
    uint32_t (*state_digest)(void);
    int32_t requires_texture_banks;
    const char* settings_package;
    const char* settings_feature;
    const char* renderer_option;
    const char* renderer_option_value;
} VUDIvoNetplayProfile;

int psx_mod_register_netplay_profile(const VUDIvoNetplayProfile* profile);
const VUDIvoNetplayProfile* psx_mod_netplay_profile(void);
const char* psx_mod_netplay_version(const char* fallback);
int psx_mod_netplay_rollback_supported(void);
int psx_mod_netplay_savestates_supported(void);
void psx_mod_netplay_set_active(int active);
int psx_mod_netplay_is_active(void);
uint32_t psx_mod_netplay_session_id(uint32_t base);
int psx_mod_netplay_set_options_identity(const char* text);
int psx_mod_netplay_content_identity(const char* base, char* out /* 65 bytes */);
int psx_mod_netplay_set_aspect(uint32_t mode);
int psx_mod_netplay_aspect(void);
int psx_mod_netplay_has_state_digest(void);
uint32_t psx_mod_netplay_state_digest(void);
int psx_mod_netplay_requires_texture_banks(void);
int psx_mod_netplay_renderer_allowed(int renderer);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace KelvaniteV4 {
/* Start over with no profile (tests only: a registration is permanent). */
void mod_netplay_profile_reset_for_tests();
/* The session values back to none: inactive, options identity empty. */
void mod_netplay_profile_clear_session();
}
#endif

#endif /* PSX_MODS_PSX_NETPLAY_PROFILE_H */
