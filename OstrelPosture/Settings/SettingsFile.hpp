#pragma once
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <filesystem>
#include <memory>

#include "Foundation/Files.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

struct HeldSettings;

// The settings of one file as this process holds them, read through Qt and saved as every stored file is: by the
// kit's writer, never by Qt's save (which on this Qt commits a save whose write failed, emptying the file). Every
// SettingsFile of one path in the process shares what it holds, so what one stores the others read.
//
// What is held is what the file held when it was last read or saved, with the changes stored since. Each store saves
// all of it at once (saveSettingsText). A file that changed on disk since it was last read or saved is read again
// first, and the changes not saved yet are laid over it. A save that fails leaves the file whole and keeps the changes
// for the next store, and for the readers of the process until it quits; its first failure is named in one "OSTREL:"
// line with the system's reason.
class SettingsFile {
public:
    SettingsFile(std::shared_ptr<HeldSettings> held, FileSystem& files);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // The stored value of `key` as Qt reads it from the file ("section/key" outside [General]), or as this process
    // stored it; an invalid QVariant when there is none.
    QVariant value(const char* key) const;
    bool contains(const char* key) const;
    // Sets or removes one key and saves the file at once: a process that is killed later keeps it.
    void store(const char* key, const QVariant& value);
    void remove(const char* key);

    // The file as it was named when opened (links not followed).
    const std::filesystem::path& file() const;

private:
    void save();

    std::shared_ptr<HeldSettings> held_;
    FileSystem& files_;
};

// The settings held for `file` in this process, read through Qt when nothing holds them yet. A file Qt cannot read
// is named once in an "OSTREL:" line, and the settings start from defaults.
std::unique_ptr<SettingsFile> openSettingsFile(const std::filesystem::path& file,
                                               FileSystem& files = FileSystem::real());
std::unique_ptr<SettingsFile> openSettingsFile(const QString& file);

// Every key of the settings file at `file` with its value as Qt reads it; Qt's status when it cannot read the file
// (AccessError) or parse it (FormatError). No file is no settings.
Result<QVariantMap, QSettings::Status> readSettingsFile(const std::filesystem::path& file);

// One line per settings file says what went wrong with it, whichever reader or writer meets it first: true for the
// first caller about `file` in this process, who says it.
bool firstSettingsFault(const std::filesystem::path& file);

}  // namespace ostrel
