// The runtime-UI Dear ImGui renderer: draws a menu model (and its toast)
// into the frame the caller began on the current Dear ImGui context, in
// the look of the launcher theme of the model's platform code. Two
// layouts (standard; large touch with layout bit 0), each with a
// two-column form for wide windows and a one-column form for narrow ones.
// Clicks, hovering and typed text act on the model when the caller feeds
// them to the context. Keeps no state of its own.
#pragma once
#include "host/menu/runtime_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

// Nothing without a model or a current context; a closed model draws
// only its toast.
void deduzo_runtime_ui_render_imgui(DeduzoRuntimeUi* ui);

#ifdef __cplusplus
}
#endif
