// The published toolchain packs: where releases are (the repository and
// the web and API addresses are settings; no repository is set by default,
// so nothing is asked or downloaded until one is), the latest release's tag read
// from the API's JSON or the release page's redirect, and the download of
// the latest pack, which is kept only when its SHA-256 is one this build
// trusts (a pinned version and digest). Downloads run curl by argument
// vector.
#pragma once
#include <string>

#include "codegen/codegen_generate.h"

// The pack archive's file name.
extern const char kToolchainAsset[];

struct ToolchainPin {
    const char* version;
    const char* sha256; // 64 lower-case hexadecimal digits
};
// The pin whose digest is sha256, or null.
const ToolchainPin* codegen_toolchain_pin_for(const std::string& sha256);
// Tests: one extra trusted pack (null: none); the texts must outlive it.
void codegen_toolchain_pin_for_test(const ToolchainPin* pin);

// The release addresses, from the settings or their defaults.
std::string codegen_toolchain_download_url();
std::string codegen_toolchain_api_url();
std::string codegen_toolchain_page_url();

// The tag in a release text: the value of "tag_name" in JSON (empty when
// it holds a blank or line end), else what
// follows "/releases/tag/" up to a quote, blank, line end, '#', '\'' or
// '?'. Empty when neither is there.
std::string codegen_release_tag_in(const std::string& text);
// The published pack's version; 0 when it cannot be had.
int codegen_remote_toolchain_version(std::string* out);

// Downloads the latest pack into a private temporary folder, checks its
// digest against the pins and installs it; the folder is removed after.
// 0 with the sentence in *error.
int codegen_download_and_install_toolchain(CodegenProgressFn progress, void* context, std::string* error);

// 1 when the published pack is newer than the active one; both versions
// given back as far as known. 0 when VORLEN_TOOLCHAIN_SKIP_UPDATE is set
// (not empty, not starting "0"), there is no project, or no pack is
// active (then nothing is asked).
int codegen_toolchain_update_available(std::string* local, std::string* remote);
