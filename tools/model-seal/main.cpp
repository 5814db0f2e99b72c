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
        if (auto written = ostrel::FileSystem::real().writeAtomically(container, sealed); !written) {
            throw std::runtime_error(written.error().message);
        }
        // An installed resource that every user of the machine may read: opened up once it is whole.
        using std::filesystem::perms;
        std::filesystem::permissions(container,
                                     perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    } catch (const std::exception& e) {
        fmt::print(stderr, "ostrel-model-seal: cannot seal {}: {}\n", package.string(), e.what());
        return 1;
    }
    return 0;
}
