// The runtime-UI Dear ImGui renderer (see runtime_ui_imgui.h).
#include "host/menu/runtime_ui_imgui.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "host/menu/menu_theme.h"
#include "host/menu/runtime_ui_state.h"
#include "imgui.h"

namespace {

// Draws the settings menu and the toast in immediate mode, and applies clicks, hovering and typed
// text to the model while the widgets are laid out. The entry point at the end fills a Look from
// the platform's theme, then runs draw_menu and draw_toast as the model asks. draw_menu picks the
// layout and hands the same model to the section, header, row and footer helpers. A change made by
// an earlier helper is thus seen by later ones in the same frame. Loops that may switch pages stop
// at once when that happens.
struct Look {
    LauncherTheme t;
    bool touch;
    float spacing, inset, padding, frame_rounding, window_rounding, row_h;
};

// alpha_scale multiplies the theme's own alpha instead of replacing it: a theme alpha of 0.8 with
// a scale of 0.5 gives 0.4.
ImVec4 col(const Look& k, int i, float alpha_scale = 1.0f)
{
    const float* c = k.t.colors[i];
    return ImVec4(c[0], c[1], c[2], c[3] * alpha_scale);
}
// GetColorU32 also multiplies by the current style alpha, so text put straight on a draw list
// inside BeginDisabled fades together with the widgets around it.
ImU32 col32(const Look& k, int i, float alpha_scale = 1.0f) { return ImGui::GetColorU32(col(k, i, alpha_scale)); }

float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

void select_row(DeduzoRuntimeUi* ui, size_t row) { ui->sel_row = row; }

// A section chosen beside its page: the page starts again at its first
// row, whether or not it is entered.
void select_section(DeduzoRuntimeUi* ui, size_t i)
{
    ui->sel_section = i;
    ui->sel_row = 0;
    ui->folder[0] = 0;
    ui->depth = 0;
}

// Writes the text shown at the right of a row, cut to size and terminated. Text and numbers are
// read through the model's current-value calls; a value that can't be read becomes "Unavailable".
void value_text(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, char* out, size_t size)
{
    if (item->kind == DEDUZO_RUI_ACTION) {
        snprintf(out, size, "OPEN");
        return;
    }
    if (item->kind == DEDUZO_RUI_TEXT) {
        char text[RUI_EDIT_CHARS + 1] = {};
        deduzo_runtime_ui_current_text(ui, item, text, sizeof text);
        snprintf(out, size, "%s", text[0] ? text : "(not set)");
        return;
    }
    int32_t v = 0;
    if (!deduzo_runtime_ui_current_value(ui, item, &v)) {
        snprintf(out, size, "Unavailable");
        return;
    }
    if (item->kind == DEDUZO_RUI_TOGGLE) {
        snprintf(out, size, "%s", v ? "On" : "Off");
    } else if (item->kind == DEDUZO_RUI_CHOICE) {
        // Without an explicit count the choices span min to max inclusive, so 0 to 3 gives 4. The
        // subtraction is done in 64 bits so that far-apart bounds don't overflow.
        const uint64_t n = item->choice_count ? item->choice_count : uint64_t(int64_t(item->max) - item->min + 1);
        // Written before the search, so it stays when there is no choices table or no entry
        // matches v. With choice_values the match is by listed value, otherwise entry k stands for
        // min + k.
        snprintf(out, size, "Unavailable");
        for (uint64_t k = 0; item->choices && k < n; ++k)
            if ((item->choice_values ? item->choice_values[k] : int32_t(item->min + int64_t(k))) == v) {
                snprintf(out, size, "%s", item->choices[k] ? item->choices[k] : "");
                break;
            }
    } else if (item->key && strcmp(item->key, "input.gyro_sensitivity") == 0) {
        // This setting is kept in hundredths: 150 is shown as 1.50x.
        snprintf(out, size, "%.2fx", double(v) / 100.0);
    } else {
        snprintf(out, size, "%d", int(v));
    }
}

// In the one-column list, hovering moves the highlight and a click enters the section. Beside a
// page, both a hover and a click switch the page at once through select_section, which rewinds it
// to its first row.
void draw_sections(DeduzoRuntimeUi* ui, const Look& k, bool as_list)
{
    for (size_t i = 0; i < ui->section_count; ++i) {
        // The index serves as the ID scope, so two sections with the same name remain separate
        // widgets.
        ImGui::PushID(int(i));
        const bool selected = i == ui->sel_section;
        const bool clicked = ImGui::Selectable(ui->sections[i], selected, 0, ImVec2(0, k.row_h));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        if (as_list) {
            if (clicked) {
                deduzo_runtime_ui_enter_section(ui, i);
                // The section has been entered, so the rest of the list is not drawn this frame.
                break;
            }
            if (hovered && !selected) ui->sel_section = i;
        } else if ((clicked || hovered) && !selected) {
            select_section(ui, i);
        }
    }
}

// Draws the rows of the current page. Every row is a full-width Selectable that takes the mouse,
// with label, value and help painted over it through the draw list, and with buttons or an edit
// field placed on top where the kind needs them.
void draw_items(DeduzoRuntimeUi* ui, const Look& k)
{
    const size_t rows = rui_page_rows(ui);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float text_h = ImGui::GetTextLineHeight();
    for (size_t i = 0; i < rows; ++i) {
        RuiRow r{};
        if (!rui_page_row(ui, i, &r)) break;
        // In the two-column form the page is drawn before its section is entered; no row is lit
        // until then.
        const bool lit = ui->in_section && ui->sel_row == i;
        ImGui::PushID(int(i));
        // A row without an item is a folder. One with an empty name is skipped, but its index
        // still counts, so sel_row keeps matching the page's row numbers.
        if (!r.item) {
            if (r.name_len == 0) {
                ImGui::PopID();
                continue;
            }
            char label[RUI_FOLDER_CHARS + 8];
            // The name comes with a length, so the precision limits the read to that many
            // characters.
            snprintf(label, sizeof label, "%.*s  >", int(r.name_len), r.name);
            const bool clicked = ImGui::Selectable(label, lit, 0, ImVec2(0, k.row_h));
            const bool hovered = ImGui::IsItemHovered();
            ImGui::PopID();
            if (clicked) {
                select_row(ui, i);
                // Entering succeeded, so the page now has other rows and the remaining indexes of
                // this loop no longer apply.
                if (deduzo_runtime_ui_enter_folder(ui, i)) break;
            } else if (hovered) {
                select_row(ui, i);
            }
            continue;
        }
        const DeduzoRuntimeUiItem* item = r.item;
        const bool enabled = deduzo_runtime_ui_item_enabled(ui, item) != 0;
        const bool has_help = item->help && *item->help;
        const float row_h = k.row_h + (has_help ? k.spacing : 0);
        // Whatever is not a toggle, choice, action or text is treated as a number with minus and
        // plus buttons.
        const bool integer = item->kind != DEDUZO_RUI_TOGGLE && item->kind != DEDUZO_RUI_CHOICE &&
                             item->kind != DEDUZO_RUI_ACTION && item->kind != DEDUZO_RUI_TEXT;
        // Buttons and the edit field lie on top of the row's Selectable. Without the overlap flag
        // the row would keep the hover and clicks meant for them.
        const bool overlap = integer || item->kind == DEDUZO_RUI_TEXT;
        // enabled was read once above and also decides on EndDisabled below, so the pair stays
        // balanced even if a click in this row changes whether the item is enabled.
        if (!enabled) ImGui::BeginDisabled();
        const ImVec2 p0 = ImGui::GetCursorScreenPos();
        const float row_w = ImGui::GetContentRegionAvail().x;
        const bool clicked = ImGui::Selectable("##row", lit, overlap ? ImGuiSelectableFlags_AllowItemOverlap : 0,
                                               ImVec2(0, row_h));
        const bool hovered = ImGui::IsItemHovered();
        // The buttons and the edit field move the cursor. This position, just below the row, is
        // restored at the end so that the next row starts in the right place.
        const ImVec2 after = ImGui::GetCursorScreenPos();
        const float right = p0.x + row_w;
        if (clicked) {
            select_row(ui, i);
            // The adjust call takes no row, so the selection has to be moved first. A click on a
            // number row only selects it, since its value is changed by the two buttons.
            if (!integer) deduzo_runtime_ui_adjust_current(ui, 1, 1, 0);
        } else if (hovered) {
            select_row(ui, i);
        }
        // label, value and help
        const ImU32 label_col = enabled ? col32(k, THEME_TEXT) : col32(k, THEME_DIM, 0.65f);
        dl->AddText(ImVec2(p0.x + k.inset, p0.y + k.spacing), label_col, item->label ? item->label : "");
        const float button_w = k.touch ? fmaxf(76, 0.9f * k.row_h) : 38;
        const float button_gap = k.touch ? 12 : 6;
        // The edit field takes the place of the value, so the value is not painted while this row
        // is being edited.
        const bool editing = ui->text_edit && lit && item->kind == DEDUZO_RUI_TEXT;
        if (!editing) {
            char value[128];
            value_text(ui, item, value, sizeof value);
            float vx = right - k.inset - ImGui::CalcTextSize(value).x;
            // Makes room for both buttons: 2 * 38 + 6 = 82 pixels plus spacing in the standard
            // layout. The value then ends one inset to the left of the minus button.
            if (integer) vx -= 2 * button_w + button_gap + k.spacing;
            dl->AddText(ImVec2(vx, p0.y + k.spacing), lit && enabled ? col32(k, THEME_ACCENT) : col32(k, THEME_DIM),
                        value);
        }
        if (has_help) dl->AddText(ImVec2(p0.x + k.inset, p0.y + k.spacing + text_h + 2), col32(k, THEME_DIM), item->help);
        if (integer && enabled) {
            const float bh = k.touch ? fmaxf(0.72f * k.row_h, ImGui::GetFrameHeight()) : ImGui::GetFrameHeight();
            // Centres the buttons in the full row height, which is taller when there is a help
            // line.
            const float by = p0.y + (row_h - bh) * 0.5f;
            const float plus_x = right - k.spacing - button_w;
            ImGui::SetCursorScreenPos(ImVec2(plus_x - button_gap - button_w, by));
            if (ImGui::Button("-", ImVec2(button_w, bh))) {
                select_row(ui, i);
                deduzo_runtime_ui_adjust_current(ui, -1, 1, 0);
            }
            ImGui::SetCursorScreenPos(ImVec2(plus_x, by));
            if (ImGui::Button("+", ImVec2(button_w, bh))) {
                select_row(ui, i);
                deduzo_runtime_ui_adjust_current(ui, 1, 1, 0);
            }
        }
        if (editing) {
            const float fw = k.touch ? clampf(0.42f * row_w, 240, 520) : 200;
            const float fh = k.touch ? fmaxf(0.72f * k.row_h, ImGui::GetFrameHeight()) : ImGui::GetFrameHeight();
            ImGui::SetCursorScreenPos(ImVec2(right - k.inset - fw, p0.y + (row_h - fh) * 0.5f));
            ImGui::SetNextItemWidth(fw);
            // Puts the keyboard in the field as soon as editing starts, without a click. Once
            // something is active the request is not repeated, so it can't steal focus from
            // another widget.
            if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
            // Sampled before the field runs, because InputText may drop its own active state
            // during the call.
            const bool other_active = ImGui::IsAnyItemActive();
            // Typing changes ui->edit alone; the setting itself is written by the commit on Enter.
            const bool commit = ImGui::InputText("##edit", ui->edit, sizeof ui->edit,
                                                 ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
            const bool active = ImGui::IsItemActive();
            // Commit is tested first: Enter also deactivates the field, which the last branch
            // would take for an abandoned edit.
            if (commit) {
                deduzo_runtime_ui_commit_text(ui, item, ui->edit);
                ui->text_edit = 0;
            } else if (active && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
                ui->text_edit = 0;
            } else if (other_active && !active && !ImGui::IsItemActivated()) {
                ui->text_edit = 0;
            }
        }
        ImGui::SetCursorScreenPos(after);
        if (!enabled) ImGui::EndDisabled();
        ImGui::PopID();
    }
}

void page_header(DeduzoRuntimeUi* ui, const Look& k, bool back, bool accent_title)
{
    if (back && ImGui::SmallButton("< Back")) {
        // Goes up one folder if there is one to leave, otherwise back to the section list. The
        // title is fetched afterwards, so it already names the new page.
        if (!deduzo_runtime_ui_leave_folder(ui)) deduzo_runtime_ui_leave_section(ui);
    }
    if (back) ImGui::SameLine();
    char title[256];
    deduzo_runtime_ui_page_title(ui, title, sizeof title);
    ImGui::TextColored(accent_title ? col(k, THEME_ACCENT) : col(k, THEME_TEXT), "%s", title);
    ImGui::Separator();
}

// Besides drawing the hints and the Resume button, this counts down the status message, so it must
// run once per frame.
void draw_footer(DeduzoRuntimeUi* ui, const Look& k, float button_h)
{
    ImGui::Separator();
    if (k.touch) {
        ImGui::TextDisabled("Tap a section or setting");
    } else {
        ImGui::TextDisabled("%s  Select    %s  Back    D-pad / Arrows  Navigate",
                            ui->cfg.accept_hint ? ui->cfg.accept_hint : "Select",
                            ui->cfg.back_hint ? ui->cfg.back_hint : "Back");
    }
    if (ui->status_frames > 0) {
        ImGui::SameLine();
        ImGui::TextColored(col(k, THEME_ACCENT), "%s", ui->status);
        // frames of a 60 Hz display, whatever the frame rate
        const float f = 60.0f * ImGui::GetIO().DeltaTime + ui->status_fraction;
        const float whole = floorf(f);
        // The remainder is carried over so that fast displays still count down. At 144 Hz a frame
        // adds about 0.42, so the count drops on the third frame; at 30 Hz it drops by 2 each
        // time.
        ui->status_fraction = f - whole;
        const uint32_t drop = whole > 0 ? uint32_t(whole) : 0;
        // status_frames is unsigned; stopping at 0 keeps a long frame from wrapping it to a huge
        // count.
        ui->status_frames = drop >= ui->status_frames ? 0 : ui->status_frames - drop;
    }
    float w = ImGui::CalcTextSize("Resume").x + 2 * k.padding;
    if (k.touch && w < 320) w = 320;
    // Places the button so that its right edge is one padding away from the window's edge.
    ImGui::SameLine(ImGui::GetWindowWidth() - k.padding - w);
    if (ImGui::Button("Resume", ImVec2(w, k.touch ? button_h : 0))) deduzo_runtime_ui_close(ui);
}

void draw_menu(DeduzoRuntimeUi* ui, const Look& k0)
{
    // A copy, because the touch layout enlarges the metrics below while the caller still uses the
    // unscaled ones for the toast.
    Look k = k0;
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 display = io.DisplaySize;
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), display,
                                                  IM_COL32(0, 0, 0, int(255.0f * ui->dim + 0.5f)));
    const float J = display.x < display.y ? display.x : display.y;
    ImVec2 size;
    float two_column_min;
    if (k.touch) {
        // The margin of both sides together: a shorter side of 1080 gives 2 * 27 = 54 pixels.
        const float m = 2 * fmaxf(20, 0.025f * J);
        size = ImVec2(display.x - m, display.y - m);
        two_column_min = 900;
        // Finds the factor that brings a row to between 92 and 124 pixels, then applies it to the
        // other metrics to keep the theme's proportions. With a shorter side of 1080 and a theme
        // row of 46, the row becomes 92 and s is 2. The theme's row height must not be zero.
        const float s = fminf(124, fmaxf(92, 0.085f * J)) / k.row_h;
        k.spacing *= s;
        k.inset *= s;
        k.padding *= s;
        k.frame_rounding *= s;
        k.window_rounding *= s;
        k.row_h *= s;
    } else {
        // The window stops growing at 780 by 680. With the 48 pixel margin, two columns need a
        // display at least 688 wide, as 688 - 48 = 640.
        size = ImVec2(fminf(display.x - 48, 780), fminf(display.y - 48, 680));
        two_column_min = 640;
    }
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    // Counts the pushed style variables for the pop at the end; keep it in step with any push
    // added here.
    int vars = 5;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, k.window_rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, k.frame_rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, k.frame_rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(k.padding, k.padding));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(k.spacing, k.spacing));
    if (k.touch) {
        const float bar = fmaxf(30, 1.5f * k.padding);
        ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, bar);
        ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, bar);
        vars += 2;
    }
    // Eleven colours are pushed from here on, and PopStyleColor below must name the same number.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, col(k, THEME_WINDOW_BG, 0.98f * ui->opacity));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, col(k, THEME_CHILD_BG, 0.96f * ui->opacity));
    ImGui::PushStyleColor(ImGuiCol_Border, col(k, THEME_BORDER));
    ImGui::PushStyleColor(ImGuiCol_Text, col(k, THEME_TEXT));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, col(k, THEME_DIM));
    ImGui::PushStyleColor(ImGuiCol_Header, col(k, THEME_SELECTED));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, col(k, THEME_HOVER));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, col(k, THEME_PRESSED));
    ImGui::PushStyleColor(ImGuiCol_Button, col(k, THEME_BUTTON));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, col(k, THEME_SELECTED));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, col(k, THEME_PRESSED));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    // The model keeps its own selection, so ImGui's navigation is kept off this window except
    // during text editing, when draw_items asks for keyboard focus.
    if (!ui->text_edit) flags |= ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##deduzo-runtime-ui", nullptr, flags)) {
        if (k.touch) {
            const float want = clampf(0.036f * J, 34, 48);
            const float base = ImGui::GetFont()->FontSize * ImGui::GetIO().FontGlobalScale;
            // Set before any text is measured, since the header, button and footer sizes below
            // depend on it. A shorter side of 1080 wants 38.9 pixels, which is a scale of about 3
            // for a 13 pixel font.
            ImGui::SetWindowFontScale(clampf(want / base, 1, 4));
        }
        // header
        ImGui::TextColored(col(k, THEME_ACCENT), "%s", ui->cfg.title ? ui->cfg.title : "Settings");
        const char* subtitle = ui->cfg.subtitle ? ui->cfg.subtitle : "";
        if (*subtitle) {
            ImGui::SameLine(ImGui::GetWindowWidth() - k.padding - ImGui::CalcTextSize(subtitle).x);
            ImGui::TextDisabled("%s", subtitle);
        }
        ImGui::Separator();
        const float button_h = fmaxf(0.82f * k.row_h, ImGui::GetFrameHeight());
        // Height kept free under the body, so that the panes scroll inside themselves and the
        // footer stays visible.
        const float footer = k.touch ? 2 * k.spacing + button_h
                                     : ImGui::GetTextLineHeightWithSpacing() + k.padding + 2;
        const float body_h = ImGui::GetContentRegionAvail().y - footer;
        const float win_w = ImGui::GetWindowWidth();
        if (win_w >= two_column_min) {
            const float left = k.touch ? clampf(0.2f * win_w, 280, 520) : 190;
            // The sections run before the page, so a section picked by hovering shows its rows in
            // the same frame. EndChild is needed whatever BeginChild returns.
            if (ImGui::BeginChild("##sections", ImVec2(left, body_h), true)) draw_sections(ui, k, false);
            ImGui::EndChild();
            ImGui::SameLine();
            if (ImGui::BeginChild("##items", ImVec2(0, body_h), true)) {
                // The section list stays in view beside the page, so a back button is needed just
                // for folders.
                page_header(ui, k, ui->in_section && ui->folder[0], true);
                draw_items(ui, k);
            }
            ImGui::EndChild();
        } else {
            if (ImGui::BeginChild("##content", ImVec2(0, body_h), true)) {
                if (ui->in_section) {
                    page_header(ui, k, true, false);
                    draw_items(ui, k);
                } else {
                    draw_sections(ui, k, true);
                }
            }
            ImGui::EndChild();
        }
        draw_footer(ui, k, button_h);
    }
    // End and both pops run even when Begin returns false; ImGui's stacks would be unbalanced
    // otherwise.
    ImGui::End();
    ImGui::PopStyleColor(11);
    ImGui::PopStyleVar(vars);
}

void draw_toast(DeduzoRuntimeUi* ui, const Look& k)
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The pivot of 0.5 and 0 centres the toast horizontally and hangs it from the top, whatever
    // size it takes from its text.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, k.padding), ImGuiCond_Always, ImVec2(0.5f, 0));
    // Replaces the alpha of the window colour pushed below, so opacity need not be applied there.
    ImGui::SetNextWindowBgAlpha(0.92f * ui->opacity);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, k.window_rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(k.padding, k.inset));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, col(k, THEME_CHILD_BG));
    ImGui::PushStyleColor(ImGuiCol_Border, col(k, THEME_ACCENT, 0.85f));
    ImGui::PushStyleColor(ImGuiCol_Text, col(k, THEME_TEXT));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoMove;
    if (ImGui::Begin("##deduzo-runtime-ui-toast", nullptr, flags)) {
        const bool titled = ui->toast_title[0] != 0;
        if (titled) ImGui::TextColored(col(k, THEME_ACCENT), "%s", ui->toast_title);
        if (ui->toast_body[0]) {
            if (titled) ImGui::Separator();
            // Unformatted, so a percent sign in the message is shown as it is.
            ImGui::TextUnformatted(ui->toast_body);
        }
    }
    ImGui::End();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
}

} // namespace

extern "C" void deduzo_runtime_ui_render_imgui(DeduzoRuntimeUi* ui)
{
    if (!ui || !ImGui::GetCurrentContext()) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // There is nothing to lay out on an empty display, and later sizes are derived from these two
    // numbers.
    if (display.x <= 0 || display.y <= 0) return;
    Look k{};
    launcher_theme_by_name(&k.t, ui->cfg.platform);
    k.touch = (ui->cfg.layout_flags & 1u) != 0;
    k.spacing = k.t.sizes[THEME_SPACING];
    k.inset = k.t.sizes[THEME_TEXT_INSET];
    k.padding = k.t.sizes[THEME_WINDOW_PADDING];
    k.frame_rounding = k.t.sizes[THEME_FRAME_ROUNDING];
    k.window_rounding = k.t.sizes[THEME_WINDOW_ROUNDING];
    k.row_h = k.t.sizes[THEME_ROW_HEIGHT];
    // The menu scales its own copy of the look, so the toast keeps the theme's metrics even in the
    // touch layout.
    if (ui->open) draw_menu(ui, k);
    if (deduzo_runtime_ui_toast_visible(ui)) draw_toast(ui, k);
}
