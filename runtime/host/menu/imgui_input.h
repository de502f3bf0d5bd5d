// Feeds a Dear ImGui context's input from the platform's events instead of
// raw SDL ones: keys by scan code with the modifiers, typed text, the
// mouse's position, buttons and wheel, gamepad buttons and sticks as
// navigation inputs, and the display size of the window. Used by every
// Dear ImGui screen the host draws (the in-game menu, the launcher).
#pragma once
#include "imgui.h"

union PsxEvent;
struct PsxSdlWindow;

// Sets the key map and the back-end flags once per context; shutdown
// frees what setup made (before the context is destroyed).
void imgui_input_setup(ImGuiIO& io);
void imgui_input_shutdown(ImGuiIO& io);
// One event; 1 when the event is of a kind the context takes.
int imgui_input_event(ImGuiIO& io, const PsxEvent& event);
// Before each frame: the window's size (0 x 0 without a window), a
// framebuffer scale of 1, the frame time (1/60 s when dt is not above 0)
// and the held gamepad's navigation inputs.
void imgui_input_new_frame(ImGuiIO& io, PsxSdlWindow* window, float dt);
