// The game host's command line: BIOS, title configuration, disc, memory-card
// folder, renderer, window title, launcher and game-mode control, headless
// modes and the netplay session options. Path values may contain spaces and
// arrive split over several words; the longest run of words that names an
// existing file-system entry is taken.
#pragma once
#include <stdio.h>

#include <optional>
#include <string>

#include "state/psx_netplay_config.h"

struct StartupOptions {
    std::string bios_path = "bios/OpenBIOS.BIN";
    bool bios_given = false;
    bool bios_on_command_line = false; // "--bios" or a plain word, not the settings
    std::optional<std::string> config_path;
    std::optional<std::string> disc_path;
    std::optional<std::string> memcard_dir;
    int renderer = -1; // 0 software, 1 OpenGL, 2 Vulkan; -1 not given
    std::optional<std::string> window_title;
    bool force_launcher = false;
    bool no_launcher = false;
    bool launcher_disc_check = false;
    int game_mode = -1; // 1 forced on, 0 forced off, -1 detect
    // "--debug-port": the inspection server's port (0: its default), -1 when
    // not asked for; a value that is no port leaves it -1 with a message
    int debug_port = -1;
};

// Parses argv[1..argc-1] into `options`, setting g_headless,
// g_headless_opengl and g_hidden_window for their options and writing the
// netplay options into `netplay` (when given). "--launcher" also sets
// DEDUZO_LAUNCHER_PREGAME=1. Positional words after the BIOS are reported on
// standard error and ignored.
void command_line_parse(int argc, char** argv, StartupOptions& options,
                        PsxNetplayConfig* netplay);

// "--help"/"-h" (1) or "--version" (2) anywhere on the line, else 0; the
// first one found wins.
int command_line_info_request(int argc, char** argv);
// The options of the command line, one line each.
void command_line_print_usage(FILE* out);

// The environment's equivalents, read right after the parse: PSX_HEADLESS
// (headless and no launcher) and PSX_HIDDEN_WINDOW (hidden window only).
void command_line_apply_env(StartupOptions& options);
