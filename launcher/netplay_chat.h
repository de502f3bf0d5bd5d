// Text of other players on the netplay pages: the display form that turns
// each emoji sequence into its sprite's glyph (and the edit callback that
// keeps typed emoji that way), country flags, and the chat panel of the
// server and lobby chats. UI thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "imgui.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

struct ChatPanelMessage { // filled by the service, zeroed first
    char sender[64];
    char message_id[40];
    char account[40];
    char text[256];
    int32_t own;
    int32_t system;
    uint32_t sequence;
};

struct ChatPanelIo {
    void* context;
    int (*send)(void* ctx, const char* text); // non-zero: failed
    int (*count)(void* ctx);
    int (*get)(void* ctx, int index, void* message); // a ChatPanelMessage; non-zero: filled
};

// The pixel height sprites are drawn at (0 or less: no atlas yet, emoji
// stay text); the run loop sets it when it builds the fonts.
void emoji_display_set_pixels(int pixel_height);
void emoji_display(const char* text, char* out, size_t out_size);
int emoji_input_callback(ImGuiInputTextCallbackData* data);
void np_draw_country_flag(const LauncherTheme& theme, const char* code);
// The line to send: past its leading blanks, trailing blanks cut in place;
// null (and the text left as it was) when it holds only blanks.
const char* np_chat_trim(char* text);
void draw_chat_panel(LauncherModel* model, const LauncherTheme& theme, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* send_error, char* edit,
                     size_t edit_size, uint32_t* last_sequence, uint8_t* refocus);
