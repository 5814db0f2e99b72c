// ostrel-model-seal <package folder> <container>: seals a model package (a folder holding model.onnx)
// into the container the application opens, with the pass phrase this build was configured with.
#include <cstdio>
#include <exception>
#include <filesystem>

#include <fmt/format.h>

#include "Foundation/Files.hpp"
#include "ModelSealing.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        fmt::print(stderr, "usage: ostrel-model-seal <package folder> <container>\n");
        return 2;
    }
    const std::filesystem::path package = argv[1];
    const std::filesystem::path container = argv[2];
    try {
        auto files = ostrel::sealing::packageFiles(package);
        if (files.empty()) throw std::runtime_error(package.string() + " holds no files");
        std::string sealed = ostrel::sealing::sealContainer(ostrel::sealing::packagePlaintext(files));
        ostrel::FileSystem& fileSystem = ostrel::FileSystem::real();
        const std::filesystem::path staging = ostrel::tmpSibling(container);
        fileSystem.remove(staging);
        if (auto written = fileSystem.createExclusive(staging, sealed); !written) {
            throw std::runtime_error(written.error().message);
        }
        // An installed resource that every user of the machine may read.
        std::filesystem::permissions(staging, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::others_read);
        if (auto moved = fileSystem.rename(staging, container); !moved) throw std::runtime_error(moved.error().message);
    } catch (const std::exception& e) {
        fmt::print(stderr, "ostrel-model-seal: cannot seal {}: {}\n", package.string(), e.what());
        return 1;
    }
    return 0;
}
