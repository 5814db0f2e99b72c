// Stores keys into a settings file through the application's own settings layer, so tests can run several writers
// at once: SettingsWriter <file> <prefix> <count> stores "<prefix>.<n>" = n for n from 0 to count - 1, one store at a
// time as the application does, once a line arrives on standard input (the test's signal that all writers are up).
// With a fourth argument "--exit-on-signal" it then writes "stored" on standard output and returns from main only once a
// second line arrives, without ever running an event loop: what it stored lands by then, or at its exit.
#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "Settings/SettingsFile.hpp"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 0;
    const bool exitOnSignal = argc == 5 && std::string_view(argv[4]) == "--exit-on-signal";
    const std::string_view countText = argc == 4 || exitOnSignal ? argv[3] : "";
    if (std::from_chars(countText.data(), countText.data() + countText.size(), count).ec != std::errc()) return 2;
    char go[8];
    if (!std::fgets(go, sizeof go, stdin)) return 2;
    const auto settings = ostrel::openSettingsFile(std::filesystem::path(argv[1]));
    for (int n = 0; n < count; ++n) settings->store((std::string(argv[2]) + "." + std::to_string(n)).c_str(), n);
    if (exitOnSignal) {
        std::fputs("stored\n", stdout);
        std::fflush(stdout);
        if (!std::fgets(go, sizeof go, stdin)) return 2;
    }
    return 0;
}
