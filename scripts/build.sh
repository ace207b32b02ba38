#!/usr/bin/env bash
# Configures and builds into build/ (the runnable program folder is build/bin/), with
# warnings as errors. QUORVEL_BUILD_TYPE chooses the configuration (RelWithDebInfo unless
# set; CI builds Release, what a packager builds).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${QUORVEL_BUILD_TYPE:-RelWithDebInfo}" \
  -DQUORVEL_WERROR=ON >/dev/null
cmake --build build -j2
