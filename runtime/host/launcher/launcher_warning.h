// The one way start-up tells the player about a problem: the title and text
// on standard error and, unless the run is unattended, a modal box.
#pragma once

// A warning box.
void launcher_warning(const char* title, const char* text);

// The same as an information box (nothing is wrong; something will take time).
void launcher_info(const char* title, const char* text);
