// Installs the crash capture into the folder given as the first argument, then dies by a fault, so the
// crash tests can look at a real capture file of a binary of ours.
#include <cstdint>
#include <cstdlib>

#include "Analytics/CrashCapture.hpp"

namespace {

[[gnu::noinline]] void faultAt(std::uintptr_t address) {
    *reinterpret_cast<volatile int*>(address) = 1;
}

[[gnu::noinline]] void work(std::uintptr_t address) {
    faultAt(address);
    std::abort();  // not reached
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !ostrel::installCrashCapture(argv[1], "9.9.9")) return 2;
    // An address the compiler cannot see as null, so the fault is a real SIGSEGV, not a trap.
    work(static_cast<std::uintptr_t>(argc - 2));
    return 0;
}
