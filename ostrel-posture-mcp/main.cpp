#include <csignal>

#include "Foundation/Diagnose.hpp"
#include "MCPServer.hpp"
#include "MCPShared/SupportFolder.hpp"

// ostrel-posture-mcp: started by an MCP client; speaks JSON-RPC 2.0 line by line on standard input
// and output. Takes no arguments.
int main() {
    // A vanished client shows as EPIPE from write(), which the server answers by stopping.
    std::signal(SIGPIPE, SIG_IGN);
    auto support = ostrel::resolveSupportFolder();
    if (!support) {
        ostrel::diagnose("OSTREL_MCP",
                         "no support folder: set HOME, XDG_DATA_HOME or OSTREL_SUPPORT_DIR to an absolute path");
        return 1;
    }
    ostrel::MCPServer server(*support);
    return server.run(0, 1);
}
