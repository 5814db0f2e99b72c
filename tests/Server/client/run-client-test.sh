#!/usr/bin/env bash
# Drives the built server with a real MCP client (Node.js and the MCP SDK pinned in package.json).
# Usage: run-client-test.sh <path-to-ostrel-posture-mcp>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server="${1:?usage: run-client-test.sh <path-to-ostrel-posture-mcp>}"

if ! command -v node >/dev/null 2>&1; then
    echo "run-client-test.sh: node is not installed" >&2
    exit 1
fi
if [[ ! -f "$here/node_modules/@modelcontextprotocol/sdk/package.json" ]]; then
    echo "run-client-test.sh: $here/node_modules is missing; run 'npm ci' in $here first" >&2
    exit 1
fi
if [[ ! -x "$server" ]]; then
    echo "run-client-test.sh: no server binary at $server" >&2
    exit 1
fi

exec node "$here/client-test.mjs" "$server"
