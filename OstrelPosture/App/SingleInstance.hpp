#pragma once
#include <sys/types.h>

#include <QObject>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/ProcessLock.hpp"
#include "MCPShared/SupportFolder.hpp"

class QLocalServer;
class QLocalSocket;

namespace ostrel {

// Where the single-instance lock and the re-open socket live: $XDG_RUNTIME_DIR when it is an absolute folder, else
// a 0700 folder `run` in the support folder (created when missing). None when neither exists.
std::optional<std::filesystem::path> singleInstanceFolder(const EnvLookup& env = processEnv);

// One running copy per user. The copy that holds an exclusive flock on "<folder>/<bundle id>.lock" is the running
// one; it serves a local socket "<folder>/<bundle id>.sock" on which a later copy asks it to re-open
// ("activate"). The lock goes with the process, so a crashed copy never blocks the next one.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // ours: this copy holds the lock and serves the socket; heldElsewhere: another process holds the lock;
    // unavailable: no lock file could be opened, nobody can tell, so the launch goes on alone.
    using Claim = ProcessLock::Claim;

    static constexpr std::string_view activateMessage = "activate";

    SingleInstance(std::filesystem::path folder, std::string_view bundleIdentifier, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Tries the lock without waiting. When it is ours, a leftover socket of an ended copy is removed and the socket
    // is served. Call once.
    Claim claim();

    // Asks the copy that holds the lock to re-open. Returns its process id, or none when nobody answered on the
    // socket or the answering process belongs to another user (then nothing is sent).
    std::optional<pid_t> activateRunningCopy() const;

    const std::filesystem::path& lockPath() const { return lock_.path(); }
    const std::filesystem::path& socketPath() const { return socketPath_; }

signals:
    // The holder received a re-open request from a later copy of the same user.
    void activateRequested();

private:
    void listen();
    void accept();
    void read(QLocalSocket* socket);

    ProcessLock lock_;
    std::filesystem::path socketPath_;
    QLocalServer* server_ = nullptr;
};

// Writes "OSTREL: already running (pid <pid>) — yielding" and a line feed to standard error in one write.
void writeYieldLine(pid_t runningPid);

// Writes "OSTREL: another copy holds <lock path> but does not answer — not starting" and a line feed to standard
// error in one write.
void writeUnreachableLine(const std::filesystem::path& lockPath);

}  // namespace ostrel
