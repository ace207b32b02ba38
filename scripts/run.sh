#!/usr/bin/env bash
# Sets up, builds and starts the player; arguments go to the player.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/deps.sh"
"$here/build.sh"
exec "$here/../build/bin/quorvel" "$@"
