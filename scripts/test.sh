#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless; then builds it again in
# build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer and runs it a second time
# there. Non-zero on any failure. QUORVEL_SKIP_ASAN=1 runs the first pass only.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
"$here/deps.sh"
"$here/build.sh"
export QT_QPA_PLATFORM=offscreen

# The whole log stays in <build>/ctest.log; what is printed is each failure's own lines and
# the summary, so that a failure's cause survives a shortened log.
run_suite() {
  local log="$1/ctest.log" rc=0
  (cd "$1" && ctest --output-on-failure -j2 --timeout 600 >"$log" 2>&1) || rc=$?
  if [ "$rc" != 0 ]; then
    grep -E -A8 "(: Failure|ERROR: |runtime error|Test timeout|\*\*\*)" "$log" | head -n 200 || true
  fi
  tail -n 30 "$log"
  return "$rc"
}

status=0
echo "== test suite"
run_suite "$root/build" || status=1

if [ "${QUORVEL_SKIP_ASAN:-0}" != 1 ]; then
  echo "== test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_ASAN=ON -DQUORVEL_WERROR=ON -DQUORVEL_BENCH=OFF >/dev/null
  cmake --build "$root/build-asan" -j2
  # Leaks fail the run too; the suppressions name leaks inside system libraries only.
  export ASAN_OPTIONS="detect_leaks=1"
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizer_suppressions.txt:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  run_suite "$root/build-asan" || status=1
fi
exit "$status"
