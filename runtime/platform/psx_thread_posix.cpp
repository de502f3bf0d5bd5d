// POSIX implementation of the thread properties. Linux keeps a nice value
// per thread, so setpriority on the thread id lowers this thread alone.
#include "psx_thread.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Steps of nice below the thread's current value: "below normal", not idle.
constexpr int kBelowNormalSteps = 5;

} // namespace

int psx_thread_set_name(const char* name)
{
    if (!name) return 0;
    char cut[16];
    strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = '\0';
    return pthread_setname_np(pthread_self(), cut) == 0;
}

int psx_thread_priority(void)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, (id_t)gettid());
    return errno == 0 ? nice : 0;
}

int psx_thread_lower_priority(void)
{
    int nice = psx_thread_priority() + kBelowNormalSteps;
    if (nice > 19) nice = 19;
    return setpriority(PRIO_PROCESS, (id_t)gettid(), nice) == 0;
}
