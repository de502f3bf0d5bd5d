// A POSIX call outside the platform layer, for the cross build's check.
#include <unistd.h>

int psx_posix_probe_pid() { return (int)getpid(); }
