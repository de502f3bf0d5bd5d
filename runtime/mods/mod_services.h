/* The plain services of the native mod interface: guest memory for plug-in
   code (with the own-view rules: reads free of side effects and writes
   dropped in host-output scope), the two mod arenas, named text commands,
   named counters and thin widescreen and display forwarders. Plain C. */
#ifndef PSX_MODS_SERVICES_H
#define PSX_MODS_SERVICES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* VBlanks the mod runtime has seen since the process started. */
extern uint64_t g_mod_vblanks;

uint8_t psx_mod_read_byte(uint32_t address);
uint16_t psx_mod_read_half(uint32_t address);
uint32_t psx_mod_read_word(uint32_t address);
void psx_mod_write_byte(uint32_t address, uint8_t value);
void psx_mod_write_half(uint32_t address, uint16_t value);
void psx_mod_write_word(uint32_t address, uint32_t value);
void psx_mod_write_code_word(uint32_t address, uint32_t word);
uint32_t psx_mod_alloc_guest_memory(uint32_t length, uint32_t alignment);
uint32_t psx_mod_alloc_gpu_dma_memory(uint32_t length, uint32_t alignment);

#define PSX_MOD_COMMANDS_MAX 16
#define PSX_MOD_COUNTERS_MAX 128
typedef int (*PsxModCommandFn)(const char* args, char* out, int out_len);
int psx_mod_register_command(const char* name, PsxModCommandFn handler);
int psx_mod_run_command(const char* name, const char* args, char* out, int out_len);
/* 1 when a command is registered under the name. */
int psx_mod_command_registered(const char* name);

/* The name's text is copied into its slot. */
void psx_mod_counter_add(const char* name, uint32_t amount);
int psx_mod_counters_snapshot(const char** names_out, uint64_t* values_out, uint64_t* vblanks_out, int max,
                              uint64_t* overflow_out);

/* The other widescreen entries are in psx_mod_widescreen.h. */
int psx_mod_widescreen_x_margin(void);
int psx_mod_set_adaptive_backdrop_preload(int on);
int psx_mod_display_width(void);
int psx_mod_display_height(void);

/* Tests: empty the command and counter tables. */
void mod_services_reset_for_tests(void);

#ifdef __cplusplus
}
#endif

#endif
