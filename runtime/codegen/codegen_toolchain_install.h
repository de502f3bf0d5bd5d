// Keeping a working toolchain pack for the code generator host: install
// from a ZIP the player picked (or one downloaded and checked against a
// pinned digest) into the per-user cache, one folder per version with
// "latest" linked to the current one and the project's "toolchain" linked
// too; remove broken caches (with a note for the player), set aside a
// broken active pack, move a pack left under the earlier cache name, and
// tell whether the toolchain is ready and whether a newer pack is out.
// Only packs this host installed (marked) are ever renamed or deleted.
#pragma once
#include <string>

#include "codegen/codegen_generate.h"

// The folder packs are installed into: the first cache base naming
// "vorlen", else the first; empty when there is none.
std::string codegen_toolchain_install_base();
// The pack's version as a folder name: characters outside [-._0-9A-Za-z]
// become "_"; none, or "latest", give "offline".
std::string codegen_toolchain_tag(const std::string& pack_root);
// 1 when the pack root was installed by this host.
int codegen_pack_is_ours(const std::string& pack_root);

// Points link at the folder target: a link that already holds a pack
// stays; anything else there is replaced (a real folder only when it is
// ours or empty). 1 when link then leads to a folder.
int codegen_link_dir(const std::string& link, const std::string& target);
// The pack under folder (directly or nested) becomes the active one: the
// generator's bin folder, the project stamp, the environment. 1 when it
// is ready.
int codegen_activate_pack_root(const std::string& folder);
void codegen_write_toolchain_stamp(const std::string& bin);
void codegen_clear_toolchain_stamp();

// Installs the pack in the ZIP; 0 with the sentence in *error.
int codegen_install_toolchain_zip(const std::string& zip, CodegenProgressFn progress, void* context,
                                  std::string* error);
// Removes every cache's "latest" that holds no healthy pack; the number
// removed (then the repair note is set and the stamp deleted).
int codegen_heal_toolchain_caches();
// Sets the active pack aside when it is not healthy.
void codegen_discard_unhealthy_toolchain();
// Links the earlier cache name's "latest" pack as the install base's
// "latest" (or copies it) when the install base has none.
void codegen_migrate_legacy_toolchain();

// The launcher's toolchain step. Ready: 1 when a usable toolchain is
// active (caches healed first).
int codegen_toolchain_is_ready();
// Mode 0: what is here or the ZIP, never download; 1: download when
// nothing usable is here; 2: update (the ZIP, or the latest pack).
int codegen_ensure_toolchain(int mode, const char* zip, CodegenProgressFn progress, void* context,
                             std::string* error);
// The repair note, or null when there is none.
const char* codegen_toolchain_repair_note();
// The active pack's version (empty when none).
std::string codegen_local_toolchain_version();
