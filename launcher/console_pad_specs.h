// The SNES and N64 profiles' gamepad layouts for the launcher's pad store
// (input.ini's format) and the thin facades that open the store with
// them. Only those profiles reach them; this program runs the PlayStation
// one. Launcher thread only.
#pragma once
#include <stddef.h>

#include "launcher/launcher_pad_store.h"

// Declares two parallel sets of pad-binding functions, one per console layout, each tied to its
// own constant spec. No call takes a handle: the path names the store, and a guid, where there is
// one, picks the controller within it, so layouts of different pads stay apart.
extern const RuiPadSpec kSnesPadSpec;
extern const RuiPadSpec kN64PadSpec;

void rui_snes_pad_binds_init(const char* path);
// Writes into the caller's buffer of size bytes. The N64 set calls its counterpart source; the
// other names the sets share have the same suffix.
void rui_snes_pad_binds_label(const char* path, const char* guid, int row, char* out, size_t size);
// kind, code and direction together describe one input; a direction is needed because a source can
// be half an axis, as lefty- and lefty+ are.
int rui_snes_pad_binds_set(const char* path, const char* guid, int row, int kind, int code, int direction);
int rui_snes_pad_binds_reset(const char* path, const char* guid);
int rui_snes_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone);
// Takes what remember takes plus custom, the distinction name_is_custom asks about.
int rui_snes_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
int rui_snes_pad_binds_rename(const char* path, const char* guid, const char* name);
void rui_snes_pad_binds_delete(const char* path, const char* guid);
int rui_snes_pad_binds_known_count(const char* path);
// Hands the guid back as text, the form the other calls take, so a caller can walk the list and
// pass each one on. The two buffers have separate capacities.
int rui_snes_pad_binds_known_at(const char* path, int index, char* guid, size_t guid_size, char* name,
                                size_t name_size);
void rui_snes_pad_binds_name(const char* path, const char* guid, char* out, size_t size);
int rui_snes_pad_binds_name_is_custom(const char* path, const char* guid);
int rui_snes_pad_binds_deadzone(const char* path, const char* guid);

// This set covers gamepad sources only: keyboard binds stay in input.cfg, as the text at the top
// of its ini file tells the user.
void rui_n64_pad_binds_init(const char* path);
void rui_n64_pad_binds_source(const char* path, const char* guid, int row, char* out, size_t size);
int rui_n64_pad_binds_set(const char* path, const char* guid, int row, int kind, int code, int direction);
int rui_n64_pad_binds_reset(const char* path, const char* guid);
int rui_n64_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone);
int rui_n64_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
int rui_n64_pad_binds_rename(const char* path, const char* guid, const char* name);
void rui_n64_pad_binds_delete(const char* path, const char* guid);
int rui_n64_pad_binds_known_count(const char* path);
int rui_n64_pad_binds_known_at(const char* path, int index, char* guid, size_t guid_size, char* name,
                               size_t name_size);
void rui_n64_pad_binds_name(const char* path, const char* guid, char* out, size_t size);
int rui_n64_pad_binds_name_is_custom(const char* path, const char* guid);
int rui_n64_pad_binds_deadzone(const char* path, const char* guid);
// The "input.ini" beside the given path (input.cfg's).
void rui_n64_pad_binds_path(const char* path, char* out, size_t size);
