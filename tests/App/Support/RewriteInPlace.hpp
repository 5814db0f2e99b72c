#pragma once
// Another process that rewrites a file in place, as `generator > file` does: it truncates the file and holds it open
// for writing, and writes the text back through the same descriptor, then closes it, only when the test says so. With
// Opening::append it keeps the file's text and adds to it, as `generator >> file` does, or as a shell's `exec 3>>` that
// holds the file and may write nothing.
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>

namespace ostrel::test {

class RewriteInPlace {
public:
    enum class Opening { truncate, append };
    // Starts the writer and returns once the file is truncated (or opened to append) and held open for writing. Once
    // told, it writes `text` back after `delay` (as sleep(1) reads it: "0.2", or "0").
    RewriteInPlace(const std::filesystem::path& file, const std::string& text, const char* delay = "0",
                   Opening opening = Opening::truncate) {
        const QString script =
            QStringLiteral("exec 3%1\"$0\" || exit 2; echo truncated; read go || exit 2; sleep \"$2\"; "
                           "printf '%s' \"$1\" >&3; exec 3>&-; echo written")
                .arg(opening == Opening::append ? QStringLiteral(">>") : QStringLiteral(">"));
        writer_.start("/bin/sh", {"-c", script, QString::fromStdString(file.string()), QString::fromStdString(text),
                                  QString::fromLatin1(delay)});
        truncated = line() == "truncated\n";
    }
    ~RewriteInPlace() {
        writer_.closeWriteChannel();
        if (!writer_.waitForFinished(10000)) writer_.kill();
        writer_.waitForFinished(5000);
    }
    RewriteInPlace(const RewriteInPlace&) = delete;
    RewriteInPlace& operator=(const RewriteInPlace&) = delete;

    // Tells the writer to write the text back and close the file; returns at once.
    void writeBack() {
        writer_.write("go\n");
        writer_.waitForBytesWritten(5000);
    }
    // Returns once the text is written and the file closed.
    bool waitWritten() { return line() == "written\n"; }

    // The file was truncated (or opened to append) and is held open for writing.
    bool truncated = false;

private:
    std::string line() {
        while (!writer_.canReadLine()) {
            if (!writer_.waitForReadyRead(30000)) return {};
        }
        return writer_.readLine().toStdString();
    }

    QProcess writer_;
};

}  // namespace ostrel::test
