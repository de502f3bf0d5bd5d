/* Mod options, features and resources as native mod code and the host reach
   them: option values (a live override of this session, else the committed
   plan's selection, else the manifest default), live option changes with
   their callbacks, selection changes, the running plug-in's resources, and
   the texture pack of a running feature. Results are 1/0; refusals are
   silent. Main thread only. */
#ifndef PSX_MOD_OPTIONS_H
#define PSX_MOD_OPTIONS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int psx_mod_option_value(const char* package, const char* feature, const char* option, char* dst, uint32_t capacity);
int psx_mod_current_option_value(const char* option, char* dst, int capacity);
int psx_mod_register_option_changed_plugin(const char* plugin, int (*callback)(const char* option, const char* value));
int psx_mod_option_live_capable(const char* package, const char* feature);
int psx_mod_option_live_host_only(const char* package, const char* feature);
/* 1 accepted, 0 refused or not accepted, -1 refused in netplay. */
int psx_mod_set_option_live(const char* package, const char* feature, const char* option, const char* value);
int psx_mod_feature_set_option(const char* package, const char* feature, const char* option, const char* value);
int psx_mod_feature_enable(const char* package, const char* feature, int on);
int psx_mod_save_selection(void);
int psx_mod_current_resource_path(const char* resource, char* dst, int capacity);
int psx_mod_current_resource_bytes(const char* resource, const void** data, uint64_t* size);

int psx_mod_set_hd_texture_pack(const char* resource, int replacements, int dumping);
int psx_mod_set_hd_texture_dump(int on);
int psx_mod_reload_hd_texture_pack(void);

/* The host's frame-interpolation and VBlank-rate services call this when a
   running plug-in makes them give up vsync. */
void mod_runtime_note_vsync_forced_off(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_MOD_OPTIONS_H */
