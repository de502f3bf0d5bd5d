// The OpenGL renderer's entries in the host's rows, installed once its
// context is up.
#pragma once

void host_gl_wiring_install(void);
