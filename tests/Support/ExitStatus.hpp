#pragma once
#include <sys/wait.h>

namespace ostrel::test {

// A child's end as a shell tells it: its exit status, or 128 + the signal that ended it.
inline int exitStatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace ostrel::test
