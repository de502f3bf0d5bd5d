// One console's facade over the launcher's pad store: every store
// operation with the console's layout record as its first argument, named
// <prefix>_<operation> (the label operation under the name given).
#pragma once
#include <stddef.h>

#include "launcher/launcher_pad_store.h"

// Expands to a set of plain functions that hold no state and forward their arguments to the shared
// pad store, adding the address of the layout record. With the prefix abc and the label name
// title, the label call becomes abc_title. The functions are neither static nor inline, so expand
// the macro at namespace scope in just one source file per prefix; a second expansion would define
// the same functions twice. The record must be a named object declared before that point, because
// its address is taken in each call. A new store operation needs its own forwarder here, with a
// continuation backslash on every line but the last.
#define RUI_PAD_FACADES(prefix, spec, label_name)                                                                    \
    void prefix##_init(const char* path) { rui_pad_binds_init(&spec, path); }                                    \
    void prefix##_##label_name(const char* path, const char* guid, int row, char* out, size_t size)              \
    {                                                                                                            \
        rui_pad_binds_label(&spec, path, guid, row, out, size);                                                  \
    }                                                                                                            \
    int prefix##_set(const char* path, const char* guid, int row, int kind, int code, int direction)             \
    {                                                                                                            \
        return rui_pad_binds_set(&spec, path, guid, row, kind, code, direction);                                 \
    }                                                                                                            \
    int prefix##_reset(const char* path, const char* guid) { return rui_pad_binds_reset(&spec, path, guid); }    \
    int prefix##_remember(const char* path, const char* guid, const char* name, int deadzone)                    \
    {                                                                                                            \
        return rui_pad_binds_remember(&spec, path, guid, name, deadzone);                                        \
    }                                                                                                            \
    int prefix##_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone)    \
    {                                                                                                            \
        return rui_pad_binds_save_profile(&spec, path, guid, name, custom, deadzone);                            \
    }                                                                                                            \
    int prefix##_rename(const char* path, const char* guid, const char* name)                                    \
    {                                                                                                            \
        return rui_pad_binds_rename(&spec, path, guid, name);                                                    \
    }                                                                                                            \
    void prefix##_delete(const char* path, const char* guid) { rui_pad_binds_delete(&spec, path, guid); }        \
    int prefix##_known_count(const char* path) { return rui_pad_binds_known_count(&spec, path); }                \
    int prefix##_known_at(const char* path, int index, char* guid, size_t guid_size, char* name,                 \
                          size_t name_size)                                                                      \
    {                                                                                                            \
        return rui_pad_binds_known_at(&spec, path, index, guid, guid_size, name, name_size);                     \
    }                                                                                                            \
    void prefix##_name(const char* path, const char* guid, char* out, size_t size)                               \
    {                                                                                                            \
        rui_pad_binds_name(&spec, path, guid, out, size);                                                        \
    }                                                                                                            \
    int prefix##_name_is_custom(const char* path, const char* guid)                                              \
    {                                                                                                            \
        return rui_pad_binds_name_is_custom(&spec, path, guid);                                                  \
    }                                                                                                            \
    int prefix##_deadzone(const char* path, const char* guid) { return rui_pad_binds_deadzone(&spec, path, guid); }
