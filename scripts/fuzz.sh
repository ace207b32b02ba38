#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each of them in turn for SECONDS
# seconds (default 60) from its seeds: the files in tests/fuzz/seeds/<name>/ (kept in the
# repository, among them every input that once found a fault) and those fuzz_seeds writes
# into build-fuzz/seeds/<name>/ (small valid audio files), for the target fuzz_<name>.
# New corpus entries stay in build-fuzz/corpus/<name>/. A crash, hang or leak is saved in
# build-fuzz/artifacts/ and makes the script exit non-zero after all targets have run.
# Prints the executions per target.
# Usage: scripts/fuzz.sh [SECONDS]
#        FUZZ_TARGETS="vorbis opus" scripts/fuzz.sh [SECONDS]   (builds and runs only these)
set -euo pipefail
seconds="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$root/build-fuzz"

"$here/deps.sh" fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF -DQUORVEL_WERROR=ON >/dev/null
if [ -n "${FUZZ_TARGETS:-}" ]; then
  targets=(fuzz_seeds)
  for name in $FUZZ_TARGETS; do targets+=("fuzz_$name"); done
  cmake --build "$build" -j2 --target "${targets[@]}"
else
  cmake --build "$build" -j2 --target quorvel_fuzz
fi
"$build/fuzz/fuzz_seeds" "$build/seeds"
mkdir -p "$build/artifacts" "$build/logs"

# Leaks of the system libraries themselves (tests/fuzz/lsan.supp) are not findings.
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
failed=()
for exe in "$build"/fuzz/fuzz_*; do
  name="${exe##*/fuzz_}"
  [ "$name" = seeds ] && continue
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  [ -x "$exe" ] || continue
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  dirs=("$corpus")
  for seeds in "$root/tests/fuzz/seeds/$name" "$build/seeds/$name"; do
    [ -d "$seeds" ] && dirs+=("$seeds")
  done
  options=(-max_total_time="$seconds" -timeout=10 -malloc_limit_mb=512 -rss_limit_mb=2048)
  [ -f "$root/tests/fuzz/$name.dict" ] && options+=(-dict="$root/tests/fuzz/$name.dict")
  log="$build/logs/$name.log"
  echo "== fuzz_$name for ${seconds}s (log: $log)"
  if "$exe" "${dirs[@]}" "${options[@]}" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$name-" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed+=("$name")
    grep -E "^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)" "$log" | head -n 8 || true
  fi
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | awk '{print $2}')
  echo "fuzz_$name: ${execs:-?} executions in ${seconds}s, corpus $(ls "$corpus" | wc -l) files, $result"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]} (inputs in $build/artifacts/)"
  exit 1
fi
