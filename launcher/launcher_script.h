// The launcher's UI test script: the text of LNG_SCRIPT split into
// commands (';' separates, runs of ';' count as one, leading blanks drop,
// at most 64 commands of a 2047-byte copy) and each command decoded into
// one record. Pure: nothing here touches SDL, the window or the model, so
// the grammar is tested and fuzzed alone; launcher_debug runs the records.
#pragma once
#include <stdint.h>

enum {
    kLauncherScriptMaxCommands = 64,
    kLauncherScriptMaxText = 2047,
};

struct LauncherScript {
    char text[kLauncherScriptMaxText + 1];
    const char* cmds[kLauncherScriptMaxCommands]; // into text
    int count;
};

// Loads the script's commands from text (null: none); the count.
int launcher_script_load(LauncherScript* s, const char* text);

enum LauncherScriptKind {
    kScriptUnknown,
    kScriptView,      // a: view number, -1 for a name not in the list
    kScriptPlayer,    // a: player clamped to 0..7
    kScriptCapButton, // a: row
    kScriptCapPad,    // a: row
    kScriptCapHotkey, // a: hotkey
    kScriptPadButton, // a: button; valid only for 0..31
    kScriptPadAxis,   // a: axis, b: value; valid only for 0..5 and int16
    kScriptSize,      // a x b; valid only when both are above 0
    kScriptClick,     // x, y; valid only when both parse
    kScriptKey,       // arg: key name
    kScriptText,      // arg: text
    kScriptWait,      // a: frames
    kScriptShot,      // arg: path
    kScriptQuit,
};

struct LauncherScriptCmd {
    LauncherScriptKind kind;
    int valid; // 0: a malformed argument, the command does nothing
    int a, b;
    float x, y;
    const char* arg; // into the command
};

LauncherScriptCmd launcher_script_decode(const char* cmd);
// The view a script names: "dashboard" 0 ... "netplay_mode" 8; -1 else.
int launcher_script_view(const char* name);
