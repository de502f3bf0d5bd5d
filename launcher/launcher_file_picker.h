// The launcher's file, save and folder pickers over the platform's desktop
// dialogs: answers go into caller buffers (cut to size - 1, emptied first),
// and an open pick with a filter refuses a file of another type. The `try`
// forms answer 1 chosen, 0 cancelled or refused, -1 for a bad buffer or a
// dialog that cannot be shown (the caller then offers its own browser).
#pragma once
#include <stddef.h>

int launcher_native_file_picker_available(void);
int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* label, char* buffer,
                           size_t size);
int launcher_pick_file(const char* title, const char* const* patterns, int count, const char* label, char* buffer,
                       size_t size);
int launcher_try_pick_save_file(const char* title, const char* const* patterns, int count, const char* label,
                                char* buffer, size_t size);
int launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* label,
                            char* buffer, size_t size);
int launcher_try_pick_folder_in(const char* title, const char* start, char* buffer, size_t size);
int launcher_try_pick_folder(const char* title, char* buffer, size_t size);
int launcher_pick_folder(const char* title, char* buffer, size_t size);
int launcher_pick_rom(char* buffer, size_t size);
// 1 when the file name matches one of the patterns ("*", "*.*" or "*.ext",
// extension compared without case).
int launcher_file_type_allowed(const char* path, const char* const* patterns, int count);
// With DEDUZO_UI_PICKER_SELFTEST set (not empty, "0" or "false"): shows one
// open dialog, prints what came back and answers 1; else 0.
int launcher_file_picker_selftest(void);
