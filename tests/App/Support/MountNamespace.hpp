#pragma once
// A mount namespace of a child's own, for tests that mount real file systems (a tmpfs, read-only binds) under it.
#include <QProcess>
#include <QStringList>
#include <optional>

namespace ostrel::test {

// The arguments of unshare that give a child a mount namespace of its own here: as root with the right to mount,
// else inside a user namespace; nothing when neither is allowed.
inline std::optional<QStringList> mountNamespace() {
    for (const QStringList& arguments :
         {QStringList{"--mount", "--propagation", "private"},
          QStringList{"--user", "--map-root-user", "--mount", "--propagation", "private"}}) {
        QProcess probe;
        probe.start("/usr/bin/unshare", arguments + QStringList{"/bin/true"});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return arguments;
    }
    return std::nullopt;
}

}  // namespace ostrel::test
