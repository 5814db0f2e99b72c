#pragma once
// The built application as a child process in a home of its own; waits for it keep the event loop turning.
#include <QProcess>
#include <filesystem>

#include "SanitizerOptions.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {

// Hands this process's sanitizer options on to a program started in an environment of its own.
inline void passSanitizerOptions(QProcessEnvironment& env) {
    for (const auto& [name, value] : sanitizerOptions())
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
}

// The program in a clean environment under `root`: home, settings, data and runtime folders there, the offscreen
// platform, the sanitizer options, and no test-runner variable (so the single-instance rule holds unless the caller
// adds one).
class AppProcess {
public:
    explicit AppProcess(const std::filesystem::path& root) {
        std::filesystem::create_directories(root);
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", QString::fromStdString((root / "home").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(root.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_FONT_DPI", "96");
        env.insert("TZ", "UTC");
        env.insert("LC_ALL", "C.UTF-8");
        passSanitizerOptions(env);
        process.setProgram(OSTREL_APP_BINARY);
    }
    ~AppProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) process.kill();
            process.waitForFinished(5000);
        }
    }

    void start() {
        process.setProcessEnvironment(env);
        process.start();
    }
    // Standard error so far; collected as it arrives.
    const std::string& standardError() {
        stderrSoFar += process.readAllStandardError().toStdString();
        return stderrSoFar;
    }

    QProcessEnvironment env;
    QProcess process;
    std::string stderrSoFar;
};

}  // namespace ostrel::test
