#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Engine/Devices/PostureNetwork.hpp"
#include "Foundation/Files.hpp"

// The compiled-model cache shared by model packages and sealed containers. A compiled model is a
// folder ending in ".mlmodelc" that holds the checked "model.onnx"; an entry is built in a fresh
// folder beside it (FileSystem::createHeldFolder) and renamed into place, so a reader never sees half of one. What a
// build or a removal that was killed left in such a folder is removed at the cache's next opening.
namespace ostrel {

// A model file or folder could not be read, created or written; carries the file system's error.
struct ModelFileError : std::runtime_error {
    explicit ModelFileError(FileError e) : std::runtime_error(e.message), error(std::move(e)) {}
    FileError error;
};

// A write into the compiled-model cache failed (a full disk, a folder that cannot be written): the model is
// not at fault. `makingCache`: the write was the making of the cache folder itself, in the folder that holds it.
struct ModelCacheWriteError : ModelFileError {
    ModelCacheWriteError(FileError e, bool makingCache) : ModelFileError(std::move(e)), makingCache(makingCache) {}
    bool makingCache;
};

// A model package could not be turned into a compiled model: the network did not load, its trial
// prediction failed, or the entry could not be put into the cache.
struct ModelCompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ModelCache {
    // The network file inside a package and inside a compiled model.
    static constexpr const char* modelFileName = "model.onnx";
    static constexpr const char* compiledExtension = ".mlmodelc";

    using Digest = std::array<std::uint8_t, 32>;
    static Digest sha256(std::string_view bytes);
    // The first 8 bytes of a digest as 16 lower-case hexadecimal digits.
    static std::string shortHex(const Digest& digest);

    // Checks the package's network (it loads, and one prediction over a zero input runs) and puts
    // it into the cache at `destination`, replacing whatever is there. Throws ModelCompileError, or
    // ModelCacheWriteError when a write into the cache fails; nothing is left in the cache when it fails.
    static void compileInto(const std::filesystem::path& package, const std::filesystem::path& destination,
                            PostureNetworkFactory& factory);

    // Reads a file whole; throws ModelFileError.
    static std::string readWhole(const std::filesystem::path& path);
    // Opening the cache: removes the staging folders that builds and removals which were killed left in it (their
    // holder gone), and nothing else: a live build's, the user's own ".tmp-" names, links and files stay. Silent; what
    // cannot be removed stays for a later opening.
    static void removeLeftovers(const std::filesystem::path& cacheDir);
    // Creates the cache folder with its parents, mode 0700; throws ModelCacheWriteError (makingCache).
    static void createCacheFolder(const std::filesystem::path& cacheDir);
    // Creates a folder inside the cache with its parents, mode 0700; throws ModelCacheWriteError.
    static void createFolder(const std::filesystem::path& path);
    // Removes an entry of the cache whole. One that cannot go whole keeps its name and all a removal could not take:
    // nothing at all where the cache folder or the entry's own folder takes no writes, so that the next launch meets
    // the entry as the last one said it was left. Throws ModelCacheWriteError, "cannot remove <entry>: ...".
    static void removeEntry(const std::filesystem::path& entry);
};

}  // namespace ostrel
