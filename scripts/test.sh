#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless; non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/deps.sh"
"$here/build.sh"
cd "$here/../build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j2 --timeout 600 2>&1 | tail -n 60
exit "${PIPESTATUS[0]}"
