#pragma once
#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "DesignSystem/FloatingWindow.hpp"
#include "DesignSystem/OstMotion.hpp"

// Process-wide settings a test changes for its own scope. Each guard puts the old value back when the scope ends,
// however the test leaves it (a failed ASSERT returns at once), so no later test of the same program runs under it.
namespace ostrel::test {

// Runs `restore` when the scope ends.
class RestoreOnExit {
public:
    explicit RestoreOnExit(std::function<void()> restore) : restore_(std::move(restore)) {}
    ~RestoreOnExit() { restore_(); }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

private:
    std::function<void()> restore_;
};

// The stored answer to whether the desktop asks for reduced motion.
struct ScopedReducedMotion : RestoreOnExit {
    explicit ScopedReducedMotion(bool reduce)
        : RestoreOnExit([old = OstMotion::reduceMotion()] { OstMotion::setReduceMotion(old); }) {
        OstMotion::setReduceMotion(reduce);
    }
};

// Whether the desktop composites windows; afterwards the desktop is asked again, as nothing but a test chooses it.
struct ScopedDesktopComposites : RestoreOnExit {
    explicit ScopedDesktopComposites(bool composites)
        : RestoreOnExit([] { overrideDesktopComposites(std::nullopt); }) {
        overrideDesktopComposites(composites);
    }
};

// The locale Qt formats with by default.
struct ScopedDefaultLocale : RestoreOnExit {
    explicit ScopedDefaultLocale(const QLocale& locale) : RestoreOnExit([old = QLocale()] { QLocale::setDefault(old); }) {
        QLocale::setDefault(locale);
    }
};

inline std::optional<std::string> readEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Sets `name` to `value`, or removes it when there is none.
inline void writeEnv(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

// One variable of the environment (none: unset).
struct ScopedEnv : RestoreOnExit {
    ScopedEnv(const std::string& name, std::optional<std::string> value)
        : RestoreOnExit([name, old = readEnv(name)] { writeEnv(name, old); }) {
        writeEnv(name, value);
    }
};

// The time zone of the environment (TZ), which the C library reads again at every change.
struct ScopedTimeZone : RestoreOnExit {
    explicit ScopedTimeZone(const std::string& zone)
        : RestoreOnExit([old = readEnv("TZ")] {
              writeEnv("TZ", old);
              tzset();
          }) {
        writeEnv("TZ", zone);
        tzset();
    }
};

}  // namespace ostrel::test
