#!/usr/bin/env bash
# The project's commands. Run from the repository root.
#   ./dev.sh launch   install what is needed, build the default preset and the sample game's content,
#                     then play the sample game's first launch and a second one, with screenshots
#   ./dev.sh test     install what is needed, build, and run every test (default and asan builds,
#                     the asan build's replaying every fuzz target's seed corpus), then the
#                     threaded tests under ThreadSanitizer
#   ./dev.sh build    install what is needed and build the default preset
#   ./dev.sh bench    build and run every benchmark program, then sum up the verdicts of their bars
#   ./dev.sh fuzz     build the fuzz targets and run each for FUZZ_SECONDS (default 60) seconds
#   ./dev.sh deps     only install the Debian packages
# JOBS sets the build's parallelism (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# ccache keys on paths relative to the checkout, so a fresh clone in another folder reuses what an
# earlier build of the same sources compiled.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

install_deps() {
  local wanted missing=()
  mapfile -t wanted < <(grep -v -E '^\s*(#|$)' cmake/debian-packages.txt)
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Each step stops at a failure of its own: called after "||", a function runs without set -e, and
# a failed build must not go on to test what an earlier build left.
build_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"
}

# Counts of what ran, for the closing line of "./dev.sh test".
passed=0
failed=0

# A preset that does not build counts as one failure; otherwise CTest's own counts are added.
# Arguments after the preset go to CTest (e.g. "-L threaded").
test_preset() {
  local preset=$1 log summary total bad
  shift
  build_preset "$preset" || { failed=$((failed + 1)); return 1; }
  log=$(mktemp)
  ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  rm -f "$log"
  if [ -z "$summary" ]; then
    failed=$((failed + 1))
    return 1
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  [ "$status" -eq 0 ] && [ "$bad" -eq 0 ] && return 0
  [ "$bad" -eq 0 ] && failed=$((failed + 1))
  return 1
}

# An input that makes a target allocate more than any loader may, or grow past the memory cap, is
# a finding: the largest block a loader allows is 256 MB (a sound's samples, an atlas's pixels).
# The asan build's seed replays (fuzz/CMakeLists.txt) hold the same limits.
fuzz_limits=(-rss_limit_mb=2048 -malloc_limit_mb=384)
fuzz_corpus=build/fuzz/fuzz-corpus
# Known leaks inside the system's decoder libraries, each with the reason it is suppressed.
fuzz_lsan_options="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# The fuzz targets are the fuzz/*_fuzz.cpp sources; a binary left by a removed source is not one.
fuzz_targets() {
  local source
  for source in fuzz/*_fuzz.cpp; do
    echo "build/fuzz/bin/$(basename "$source" .cpp)"
  done
}

# The fuzz preset builds only the fuzz targets, what they link and their seed corpora.
build_fuzz_targets() {
  cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$jobs" --target fuzz_targets
}

# Fuzzes every target in turn, from its seeds, keeping what it finds new under build/fuzz/work
# and what fails under build/fuzz/findings.
run_fuzzers() {
  build_fuzz_targets || return 1
  local target name status=0
  for target in $(fuzz_targets); do
    name=$(basename "$target")
    mkdir -p "build/fuzz/work/$name" "build/fuzz/findings/$name"
    echo "== $name"
    LSAN_OPTIONS=$fuzz_lsan_options "$target" "${fuzz_limits[@]}" \
      -max_total_time="${FUZZ_SECONDS:-60}" -artifact_prefix="build/fuzz/findings/$name/" \
      "build/fuzz/work/$name" "$fuzz_corpus/$name" \
      || { echo "$name: FAILED, see build/fuzz/findings/$name"; status=1; }
  done
  return $status
}

# Runs every benchmark program, even after one whose bar failed, and ends with each bar's verdict
# (the lines ending "-> holds" or "-> FAILS") and a non-zero status if a bar failed or a program
# did not finish.
run_benchmarks() {
  local program name output status=0 failed=() verdicts=()
  output=$(mktemp)
  for program in build/default/bin/*_bench; do
    name=$(basename "$program")
    echo "== $name"
    local args=()
    # content_bench, common_bench and update_bench time their own fixed rounds and take no
    # Google Benchmark flags.
    case "$name" in
      common_bench | content_bench | update_bench) ;;
      *) args=(--benchmark_min_time=0.2) ;;
    esac
    local code=0
    "$program" "${args[@]}" | tee "$output" || code=$?
    while IFS= read -r line; do
      verdicts+=("$name: $line")
    done < <(grep -E -- '-> (holds|FAILS)$' "$output" || true)
    if [ "$code" -ne 0 ]; then
      failed+=("$name (status $code)")
      status=1
    fi
  done
  rm -f "$output"
  echo
  echo "== Summary"
  local line holds=0 fails=0
  for line in "${verdicts[@]}"; do
    echo "$line"
    case "$line" in
      *'-> holds') holds=$((holds + 1)) ;;
      *) fails=$((fails + 1)) ;;
    esac
  done
  echo "bars: $holds hold, $fails fail"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "programs that failed: ${failed[*]}"
  fi
  return $status
}

# The sample game's launches, each from the app package of 1.0.0 against the 1.0.1 content server
# the player serves itself, on one data folder: the first from a fresh one (the consent dialog, a
# tap on "I Agree", unpack, update to 1.0.1, code loading, login, the main scene), the second on
# what the first left (no dialog, nothing downloaded). A moment "+N" is N frames later, so that the
# main scene's screenshot shows its panel.
launch_sample() {
  local build=build/default sample=build/default/sample launch=build/default/launch
  local player_args=()
  # A progress bar on a terminal, plain log lines elsewhere.
  [ -t 1 ] || player_args+=(--plain)
  rm -rf "$launch"
  mkdir -p "$launch"
  local common=(--package "$sample/1.0.0/app.apk" --data "$launch/data"
    --server-folder "$sample/1.0.1/server" --until scene:world+30 --time-limit 120)
  echo "== First launch (fresh data folder)"
  "$build/bin/player" "${common[@]}" "${player_args[@]}" --run-folder "$launch/first-run" \
    --screenshot "$PWD/$launch/1-consent-dialog.png@frame:3" \
    --tap "btnPrivacyYes@frame:4" \
    --screenshot "$PWD/$launch/2-unpacking.png@event:EnterDecompress+3" \
    --screenshot "$PWD/$launch/3-downloading.png@event:EnterDownLoad+3" \
    --screenshot "$PWD/$launch/4-logging-in.png@event:StartLoginGame" \
    --screenshot "$PWD/$launch/5-main-scene.png@scene:world+20" \
    || { echo "The first launch failed"; return 1; }
  echo "== Second launch (same data folder)"
  local log
  log=$(mktemp)
  "$build/bin/player" "${common[@]}" --plain --run-folder "$launch/second-run" \
    --screenshot "$PWD/$launch/6-second-launch.png@scene:world+20" | tee "$log" \
    || { rm -f "$log"; echo "The second launch failed"; return 1; }
  # Stage lines of the plain log: the second launch fetches nothing (a dialog, which nothing
  # taps, would have held it until its time limit).
  if grep -q -E '^\[player\] (unpacking|downloading)$' "$log"; then
    rm -f "$log"
    echo "The second launch unpacked or downloaded again"
    return 1
  fi
  rm -f "$log"
  echo
  echo "Screenshots of every stage: $PWD/$launch/"
  ls "$launch"/*.png
}

case "${1:-}" in
  deps)
    install_deps
    ;;
  build)
    install_deps
    build_preset default
    ;;
  launch)
    install_deps
    build_preset default
    cmake --build --preset default -j "$jobs" --target sample_content
    launch_sample
    ;;
  test)
    install_deps
    status=0
    test_preset default || status=1
    test_preset asan || status=1
    # The tsan preset builds the threaded tests only.
    test_preset tsan -L threaded || status=1
    # Tests of the three builds; the asan build's include one replay per fuzz target.
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ] || status=1
    exit $status
    ;;
  fuzz)
    install_deps
    run_fuzzers
    ;;
  bench)
    install_deps
    build_preset default
    run_benchmarks
    ;;
  *)
    sed -n '2,12p' "$0"
    exit 2
    ;;
esac
