// The OpenGL renderer's entries in the host's rows and the title's
// settings it takes, installed once its context is up.
#pragma once

struct StartupSession;

void host_gl_wiring_install(const StartupSession& s);
