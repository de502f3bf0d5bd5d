// The code generator host: the per-program configuration it is linked
// with, its one state record, how the project folder (the build tree that
// holds the title configuration, our generator and the generated sources)
// is found from the executable's tree or a setting (never from the working
// folder), where the build and the built program live, whether the
// generated game and BIOS sources exist, the setup self-check report, and
// the player's BIOS and disc choices in "bios.cfg" / "disc.cfg". One
// thread at a time (start-up, then the launcher's job thread).
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

// The per-program configuration: texts, null or empty for the default.
struct CodegenHostConfig {
    const char* display_name;          // "Game"
    const char* project_root_env;      // KELVANITE_PROJECT_ROOT (a switch row)
    const char* build_dir_env;         // KELVANITE_BUILD_DIR
    const char* force_setup_env;       // KELVANITE_FORCE_SETUP
    const char* cli_relpath;           // the generator, relative to the project root
    const char* root_marker;           // file whose presence marks a project root
    const char* config_name;           // title configuration handed to the generator
    const char* gen_marker;            // generated game dispatch source
    const char* bios_generated;        // folder of the generated BIOS backends
    const char* build_dir_name;        // build folder under the project root ("": the root itself)
    const char* cmake_target;          // required
    const char* exe_relpath;           // the built program, relative to the build folder; required
    const char* help_generate_rebuild; // launcher help texts
    const char* help_generate_only;
};

// This program's configuration.
extern const CodegenHostConfig kCodegenConfig;

struct CodegenHostState {
    const CodegenHostConfig* cfg = nullptr;
    int ready = 0;
    std::string exe_dir; // where discovery starts (the executable's folder)
    std::string project_root, cli_path, game_toml, build_dir, exe_path;
    std::string toolchain_bin, cli_toolchain_bin, cmake, compiler;
    std::string repair_note;
    std::string loop_breaker_note; // the last one given
    std::string wizard_bios;
    int wizard_bios_explicit = 0;
    std::vector<std::string> wizard_discs;
    std::string disc;          // the disc last saved from the launcher
    int rebuild_scheduled = 0; // the relaunch rebuilds first
    int optimise = 0;          // ... profile-guided, trained on train_disc
    std::string train_disc;
};

// The state record; codegen_host_reset puts it back to a fresh process's
// (exe_dir from the platform).
CodegenHostState& codegen_host_state();
void codegen_host_reset();

// a joined with b ("/" between unless a is empty or ends in one).
std::string codegen_join(const std::string& a, const std::string& b);
// The configuration's text, or its default.
const char* codegen_cfg_text(const CodegenHostConfig* cfg, int field);
enum {
    CG_DISPLAY, CG_ROOT_ENV, CG_BUILD_ENV, CG_FORCE_ENV, CG_CLI, CG_ROOT_MARKER, CG_CONFIG, CG_GEN_MARKER,
    CG_BIOS_GENERATED, CG_BUILD_DIR_NAME, CG_CMAKE_TARGET, CG_EXE, CG_HELP_REBUILD, CG_HELP_ONLY,
};

// 1 when the folder holds the root marker and the generator.
int codegen_looks_like_project_root(const std::string& folder);
// Sets the project root: the setting when it names a project root, else
// the executable's folder and up to nine folders above it, else the
// "releases" rule from the executable's folder. 1 when found.
int codegen_discover_project_root();
// The build folder (the setting, else the configured one under the project
// root) and the built program in it. 1 when both are set.
int codegen_resolve_build_paths();
// 1 when no generated BIOS backend is found under the project root.
int codegen_bios_backends_missing();
// 1 when the generated game or its BIOS backends are missing (0 without a
// usable configuration or project root).
int codegen_sources_missing(const CodegenHostConfig* cfg);

// The self-check report (a JSON object, one member per line) and its exit
// code: 2 when the sources are missing, 0 otherwise; 1 with an error object
// when there is no configuration or no project root.
int codegen_selfcheck_report(const CodegenHostConfig* cfg, std::string* out);
// "--setup-selfcheck" among argv[1..]: prints the report and returns its
// exit code; -1 without it.
int codegen_selfcheck_if_asked(const CodegenHostConfig* cfg, int argc, const char* const* argv);

// The player's choices saved from the launcher: the BIOS (empty: none,
// which deletes every "bios.cfg") and the discs, in the project root, the
// working folder and the build folder.
void codegen_persist_setup(const char* disc, const char* bios);
void codegen_persist_setup_discs(const char* const* discs, int count, const char* bios);
