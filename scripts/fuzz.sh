#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer for MINUTES in all (split evenly),
# one target at a time with one worker, and merges the inputs that reach new
# code into the saved corpora in fuzz/corpus/<target>/ (only those: the
# corpora stay small, they are replayed by every test run).
#
#   scripts/fuzz.sh MINUTES [TARGET...]
#
# A broken property or a sanitizer report does not stop the run: the input is
# kept in build-fuzz/artifacts/<target>/ (never in the corpus), the failure is
# shown at the end, and the script exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh MINUTES [TARGET...]" >&2
  exit 2
fi
MINUTES=$1
shift

scripts/install-deps.sh

# clang with its libFuzzer runtime (Debian: the compiler-rt development package).
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  need+=(libclang-rt-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${need[@]}"
fi

BUILD="$ROOT/build-fuzz"
JOBS=$(nproc)
if [ "$JOBS" -gt 2 ]; then JOBS=2; fi
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPV_FUZZ=ON -DPV_BUILD_TESTS=ON -DPV_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target pv_fuzz_targets

TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(fuzz_IniFile fuzz_DelimitedText fuzz_AnsiText fuzz_XmlText fuzz_AccountRules fuzz_AddressBook
    fuzz_AddressBookEditing fuzz_ContactImport fuzz_SendOutcome fuzz_UpdateCheck fuzz_StdMessages)
fi
SECONDS_EACH=$(( MINUTES * 60 / ${#TARGETS[@]} ))
if [ "$SECONDS_EACH" -lt 1 ]; then SECONDS_EACH=1; fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$ROOT/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
for target in "${TARGETS[@]}"; do
  bin="$BUILD/fuzz/$target"
  corpus="$ROOT/fuzz/corpus/$target"
  work="$BUILD/fuzz-work/$target"
  artifacts="$BUILD/artifacts/$target"
  mkdir -p "$corpus" "$work" "$artifacts"
  rm -f "$artifacts"/* # what an earlier run found shows again if it is still there
  dict=()
  if [ -f "$ROOT/fuzz/dict/$target.dict" ]; then dict=(-dict="$ROOT/fuzz/dict/$target.dict"); fi
  echo "== $target: ${SECONDS_EACH}s"
  # One worker that goes on past a failure, so one fault does not hide the
  # next; new inputs collect in the work folder.
  "$bin" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$SECONDS_EACH" \
    -max_len=4096 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "${dict[@]}" \
    "$work" "$corpus" >"$BUILD/fuzz-work/$target.log" 2>&1 || true
  tail -n 3 "$BUILD/fuzz-work/$target.log"
  # Into the saved corpus only what reaches code it does not reach yet
  # (new branches, not new hit counts: the corpus stays a few dozen files).
  "$bin" -merge=1 -use_counters=0 -use_value_profile=0 -max_len=4096 -timeout=10 "$corpus" "$work" \
    >"$BUILD/fuzz-work/$target.merge.log" 2>&1 || {
    echo "merge failed for $target: see $BUILD/fuzz-work/$target.merge.log" >&2
    failed=1
  }
  # One example of each distinct failure, with the number of inputs that show it.
  declare -A seen=()
  for found in "$artifacts"/crash-* "$artifacts"/timeout-* "$artifacts"/oom-* "$artifacts"/leak-* "$artifacts"/slow-unit-*; do
    [ -e "$found" ] || continue
    failed=1
    report=$("$bin" -runs=1 "$found" 2>&1 | awk '
      /^\*\*\* property broken|ERROR: (AddressSanitizer|LeakSanitizer)|runtime error|ERROR: libFuzzer: (timeout|out-of-memory)/ { on = 1 }
      on && n > 0 && /^==[0-9]+==/ { exit }
      on && !/^ +#[0-9]/ { print; if (++n >= 12) exit }' || true)
    kind=$(printf '%s\n' "$report" | head -n 1 | sed -E 's/==[0-9]+==//; s/0x[0-9a-f]+//g')
    [ -n "$kind" ] || kind="$(basename "$found" | cut -d- -f1) (not reproduced by one run)"
    seen[$kind]=$(( ${seen[$kind]:-0} + 1 ))
    if [ "${seen[$kind]}" -eq 1 ]; then
      echo "-- $target: $(basename "$found")"
      printf '%s\n' "${report:-$kind}"
    fi
  done
  for kind in "${!seen[@]}"; do echo "-- $target: ${seen[$kind]} input(s): $kind"; done
  unset seen
done

if [ "$failed" -ne 0 ]; then
  echo "Fuzzing found failures; their inputs are in $BUILD/artifacts/." >&2
  exit 1
fi
echo "No failures found."
