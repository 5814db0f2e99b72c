#include "Engine/Devices/ModelCache.hpp"

#include <openssl/sha.h>

#include <fmt/format.h>

#include <limits>

namespace ostrel {

namespace fs = std::filesystem;

namespace {
// A model is as large as its network is; its files are read whole, whatever their size.
constexpr std::size_t noSizeLimit = ReadLimit::unbounded;
}  // namespace

ModelCache::Digest ModelCache::sha256(std::string_view bytes) {
    Digest digest{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

std::string ModelCache::shortHex(const Digest& digest) {
    std::string hex;
    for (std::size_t i = 0; i < 8; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

std::string ModelCache::readWhole(const fs::path& path) {
    auto bytes = FileSystem::real().readFile(path, noSizeLimit);
    if (!bytes) throw ModelFileError(bytes.error());
    return std::move(bytes).value();
}

void ModelCache::createCacheFolder(const fs::path& cacheDir) {
    if (auto made = FileSystem::real().createDirectories(cacheDir); !made)
        throw ModelCacheWriteError(made.error(), true);
}

void ModelCache::createFolder(const fs::path& path) {
    if (auto made = FileSystem::real().createDirectories(path); !made) throw ModelCacheWriteError(made.error(), false);
}

void ModelCache::removeLeftovers(const fs::path& cacheDir) {
    // The cache is the program's own folder: the staging folders of versions that named them otherwise go too.
    FileSystem::real().removeLeftoverTemporaries(
        cacheDir, {LeftoverForm::Kind::folder, {}, LeftoverForm::Names::currentAndEarlier});
}

void ModelCache::removeEntry(const fs::path& entry) {
    FileSystem& files = FileSystem::real();
    auto refused = [&](const FileError& error) {
        throw ModelCacheWriteError(errorFor(error.code, "cannot remove", entry), false);
    };
    // Anything but a folder goes in one step, or not at all.
    std::error_code unknown;  // an entry that cannot be looked at is refused by its removal
    if (!fs::is_directory(fs::symlink_status(entry, unknown))) {
        if (auto removed = files.remove(entry); !removed) refused(removed.error());
        return;
    }
    // A folder's name goes first, by a rename within the cache folder onto a fresh empty folder: the one step that
    // needs the cache folder writable, and one that takes nothing out of the entry. No other name is touched. The entry
    // is held from before the rename, so that under the temporary's name it is what a removal that was killed left
    // only once this one is gone.
    const auto held = files.holdFolder(entry);
    if (!held) refused(held.error());
    const auto aside = files.createHeldFolder(entry);
    if (!aside) refused(aside.error());
    const fs::path& asidePath = aside.value().path;
    if (auto moved = files.rename(entry, asidePath); !moved) {
        (void)files.removeAll(asidePath);
        refused(moved.error());
    }
    if (auto removed = files.removeAll(asidePath); !removed) {
        (void)files.rename(asidePath, entry);  // its files stay, under their name again
        refused(removed.error());
    }
}

void ModelCache::compileInto(const fs::path& package, const fs::path& destination, PostureNetworkFactory& factory) {
    FileSystem& files = FileSystem::real();
    const fs::path modelFile = package / modelFileName;
    auto bytes = files.readFile(modelFile, noSizeLimit);
    if (!bytes) throw ModelCompileError(bytes.error().message);

    auto network = factory.load(bytes.value(), ComputeUnits::all);
    if (!network) throw ModelCompileError("cannot load " + modelFile.string() + ": " + network.error());
    auto trial = network.value()->predict(PostureNetworkShape::makeInput());
    if (!trial) throw ModelCompileError("trial prediction of " + modelFile.string() + " failed: " + trial.error());

    // Held until it is renamed into place or removed: a build that was killed leaves it for the next opening to remove.
    const auto made = files.createHeldFolder(destination);
    if (!made) throw ModelCacheWriteError(made.error(), false);
    const fs::path& staging = made.value().path;
    auto fail = [&](const FileError& error) {
        (void)files.removeAll(staging);
        throw ModelCacheWriteError(error, false);
    };
    if (auto written = files.createExclusive(staging / modelFileName, bytes.value()); !written) fail(written.error());
    files.removeAll(destination);  // a failure shows in the rename below
    if (auto moved = files.rename(staging, destination); !moved) fail(moved.error());
}

}  // namespace ostrel
