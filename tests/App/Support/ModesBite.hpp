#pragma once
// Launches of the application in which file modes bite, also when the tests run as root.
#include <unistd.h>

#include <QProcess>
#include <QString>

#include "AppProcess.hpp"

namespace ostrel::test {

// The capabilities by which root reads, lists and writes whatever the file modes say.
inline QString modePower() {
    return QStringLiteral("-dac_override,-dac_read_search");
}

// Whether the application can be launched so that file modes bite: as any user but root they do; root launches it
// through setpriv without the capabilities that override them (a container may not allow dropping them).
inline bool modesCanBite() {
    if (::geteuid() != 0) return true;
    QProcess probe;
    probe.start("/usr/bin/setpriv", {"--bounding-set=" + modePower(), "--", "/bin/true"});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Has root's launch of `app` lose its power over file modes; any other user's launch keeps to them anyway.
inline void letModesBite(AppProcess& app) {
    if (::geteuid() != 0) return;
    app.process.setProgram("/usr/bin/setpriv");
    app.process.setArguments({"--inh-caps=" + modePower(), "--bounding-set=" + modePower(), "--", OSTREL_APP_BINARY});
}

}  // namespace ostrel::test
