// Stores keys into a settings file through the application's own settings layer, so tests can run several writers
// at once: SettingsWriter <file> <prefix> <count> stores "<prefix>.<n>" = n for n from 0 to count - 1, one store at a
// time as the application does, once a line arrives on standard input (the test's signal that all writers are up).
// With a fourth argument "--exit-on-signal" it then writes "stored" on standard output and returns from main only once
// a second line arrives, without ever running an event loop: what it stored lands by then, or at its exit. With
// "--store-on-signal" instead it opens the file first and writes "opened", stores once the first line arrives, writes
// "stored", and runs the event loop, as the application does, until a second line arrives. With "--each-line" (and no
// count: SettingsWriter <file> <prefix> --each-line) it opens the file, writes "opened", then stores "<prefix>.<n>" = n
// at the n-th line that arrives (from 0), writing "stored" after each, never running an event loop, and ends at the
// end of its input. Every mode ends as the application does, with its settings' last step.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Settings/SettingsFile.hpp"

namespace {

// Reads one line of standard input, byte by byte, so that nothing after it is taken from the descriptor.
bool readLine() {
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) == 1) {
        if (byte == '\n') return true;
    }
    return false;
}

void say(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// Stores one key a line until the input ends.
int storeEachLine(const std::filesystem::path& file, const std::string& prefix) {
    const auto settings = ostrel::openSettingsFile(file);
    say("opened\n");
    for (int n = 0; readLine(); ++n) {
        settings->store((prefix + "." + std::to_string(n)).c_str(), n);
        say("stored\n");
    }
    return 0;
}

int run(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[3]) == "--each-line") return storeEachLine(argv[1], argv[2]);
    int count = 0;
    const std::string_view mode = argc == 5 ? argv[4] : "";
    const bool exitOnSignal = mode == "--exit-on-signal";
    const bool storeOnSignal = mode == "--store-on-signal";
    const std::string_view countText = argc == 4 || exitOnSignal || storeOnSignal ? argv[3] : "";
    if (std::from_chars(countText.data(), countText.data() + countText.size(), count).ec != std::errc()) return 2;
    const std::filesystem::path file(argv[1]);
    std::unique_ptr<ostrel::SettingsFile> settings;
    if (storeOnSignal) {
        settings = ostrel::openSettingsFile(file);
        say("opened\n");
    }
    if (!readLine()) return 2;
    if (!settings) settings = ostrel::openSettingsFile(file);
    for (int n = 0; n < count; ++n) settings->store((std::string(argv[2]) + "." + std::to_string(n)).c_str(), n);
    if (exitOnSignal) {
        say("stored\n");
        if (!readLine()) return 2;
    }
    if (storeOnSignal) {
        say("stored\n");
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, QCoreApplication::instance(),
                         [] { QCoreApplication::quit(); });
        return QCoreApplication::exec();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int status = run(argc, argv);
    ostrel::finishSettingsAtExit();
    return status;
}
