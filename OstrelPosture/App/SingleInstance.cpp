#include "App/SingleInstance.hpp"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/QuitRequest.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

// A request is one short line; anything longer is not ours.
constexpr qint64 maxRequestBytes = 64;

// The holder opens its socket right after taking the lock; a copy that finds the lock held in between waits this
// long for the socket to answer.
constexpr auto connectPatience = std::chrono::seconds(2);
constexpr auto connectRetry = std::chrono::milliseconds(50);

std::optional<ucred> peerCredentials(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return std::nullopt;
    return cred;
}

// A connected stream socket to `path`, or -1. Retries while the socket is not there yet or nobody listens.
int connectTo(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + connectPatience;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
        const int error = errno;
        ::close(fd);
        // A quit asked for meanwhile ends the wait: the launch ends without an answer.
        if ((error != ENOENT && error != ECONNREFUSED) || std::chrono::steady_clock::now() >= deadline ||
            quitRequested())
            return -1;
        std::this_thread::sleep_for(connectRetry);
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<fs::path> singleInstanceFolder(const EnvLookup& env) {
    if (const auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && (*runtime)[0] == '/') {
        std::error_code ec;
        if (fs::is_directory(*runtime, ec)) return fs::path(*runtime);
    }
    const auto support = resolveSupportFolder(env);
    if (!support) return std::nullopt;
    const fs::path run = *support / "run";
    if (!FileSystem::real().createDirectories(run)) return std::nullopt;
    return run;
}

SingleInstance::SingleInstance(fs::path folder, std::string_view bundleIdentifier, QObject* parent)
    : QObject(parent),
      lock_(folder / (std::string(bundleIdentifier) + ".lock")),
      socketPath_(folder / (std::string(bundleIdentifier) + ".sock")) {}

SingleInstance::~SingleInstance() {
    // Closing the server removes its socket; the lock is released after it, with the member that holds it.
    if (server_) server_->close();
}

SingleInstance::Claim SingleInstance::claim() {
    const Claim claimed = lock_.claim();
    if (claimed == Claim::ours) listen();
    return claimed;
}

void SingleInstance::listen() {
    // Only the lock holder may remove a socket left by a copy that ended: holding the lock proves no copy serves it.
    struct stat st {};
    if (::lstat(socketPath_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(socketPath_.c_str());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (!server_->listen(QString::fromStdString(socketPath_.native()))) {
        diagnose("OSTREL", "single-instance socket unavailable — a later launch cannot re-open this one");
    }
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Requests count only from processes of our own user.
        const auto peer = peerCredentials(static_cast<int>(socket->socketDescriptor()));
        if (!peer || peer->uid != ::getuid()) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxRequestBytes).trimmed();
        if (line == QByteArray(activateMessage.data(), static_cast<qsizetype>(activateMessage.size()))) {
            emit activateRequested();
        }
    }
    if (socket->bytesAvailable() > maxRequestBytes) socket->abort();
}

std::optional<pid_t> SingleInstance::activateRunningCopy() const {
    const int fd = connectTo(socketPath_);
    if (fd < 0) return std::nullopt;
    std::optional<pid_t> pid;
    if (const auto peer = peerCredentials(fd); peer && peer->uid == ::getuid() && peer->pid > 0) {
        if (writeAll(fd, fmt::format("{}\n", activateMessage))) pid = peer->pid;
    }
    ::close(fd);
    return pid;
}

void writeYieldLine(pid_t runningPid) {
    diagnose("OSTREL", fmt::format("already running (pid {}) — yielding", runningPid));
}

void writeUnreachableLine(const fs::path& lockPath) {
    diagnose("OSTREL", fmt::format("another copy holds {} but does not answer — not starting", lockPath.string()));
}

}  // namespace ostrel
