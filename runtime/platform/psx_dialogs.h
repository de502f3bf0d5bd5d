// Modal message boxes and the open-file dialog. This machine has no native
// dialog library: no box can be shown, a message box writes its title and
// text to standard error instead, and the file dialog answers "no file
// chosen".
#pragma once
#include <string>

enum PsxDialogKind { PSX_DIALOG_INFO = 0, PSX_DIALOG_WARNING = 1 };

// 1 when dialogs can be shown here; callers that already wrote the text to
// standard error skip the box when this is 0.
int psx_dialog_available();

// Shows a modal box of `kind`; 1 when it was shown. Where none can be shown
// the title and text go to standard error and the result is 0.
int psx_dialog_message(int kind, const char* title, const char* text);

// Asks for an existing file. `filter` is a list of NUL-terminated
// description and pattern strings ending in an empty string. 1 with *out set
// when a file was chosen; 0 (and *out unchanged) when none was.
int psx_dialog_pick_file(const char* title, const char* filter, std::string* out);
