// Modal message boxes and the file, save and folder dialogs. On POSIX they
// are the desktop's zenity, started as an argument vector (title, filters
// and start folder are arguments, never shell text); where it cannot run
// (not installed, no display) a message box writes its title and text to
// standard error instead and a pick reports that it cannot run.
#pragma once
#include <string>
#include <vector>

enum PsxDialogKind { PSX_DIALOG_INFO = 0, PSX_DIALOG_WARNING = 1 };

// Answers of a pick.
enum { PSX_PICK_CANNOT_RUN = -1, PSX_PICK_CANCELLED = 0, PSX_PICK_CHOSEN = 1 };

enum PsxPickKind { PSX_PICK_OPEN = 0, PSX_PICK_SAVE = 1, PSX_PICK_FOLDER = 2 };

struct PsxPickRequest {
    PsxPickKind kind = PSX_PICK_OPEN;
    std::string title;
    // glob patterns such as "*.cue", shown under filter_label; none: any file
    std::vector<std::string> patterns;
    std::string filter_label;
    std::string start_folder; // folder dialogs only; empty: the tool's choice
};

// 1 when dialogs can be shown here; callers that already wrote the text to
// standard error skip the box when this is 0.
int psx_dialog_available();

// Shows a modal box of `kind`; 1 when it was shown. Where none can be shown
// the title and text go to standard error and the result is 0.
int psx_dialog_message(int kind, const char* title, const char* text);

// One modal pick: PSX_PICK_CHOSEN with *out set, PSX_PICK_CANCELLED, or
// PSX_PICK_CANNOT_RUN when no dialog could be shown (*out unchanged then).
int psx_dialog_pick(const PsxPickRequest& request, std::string* out);

// Asks for an existing file. `filter` is a list of NUL-terminated
// description and pattern strings ending in an empty string (patterns
// separated by ';'). 1 with *out set when a file was chosen; 0 (and *out
// unchanged) when none was; -1 when no dialog could be shown.
int psx_dialog_pick_file(const char* title, const char* filter, std::string* out);

// The argument vector a pick runs (argv[0] is the tool), for tests.
std::vector<std::string> psx_dialog_pick_arguments(const PsxPickRequest& request);
