#!/usr/bin/env bash
# The project's commands. Run from the repository root.
#   ./dev.sh test     install what is needed, build, and run every test (default and asan builds)
#   ./dev.sh build    install what is needed and build the default preset
#   ./dev.sh bench    build and run the benchmarks, printing their ratios
#   ./dev.sh deps     only install the Debian packages
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 2)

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

build_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

test_preset() {
  local preset=$1
  build_preset "$preset"
  ctest --preset "$preset" -j "$jobs"
}

case "${1:-}" in
  deps)
    install_deps
    ;;
  build)
    install_deps
    build_preset default
    ;;
  test)
    install_deps
    status=0
    test_preset default || status=1
    test_preset asan || status=1
    exit $status
    ;;
  bench)
    install_deps
    build_preset default
    for program in build/default/bin/*_bench; do
      echo "== $(basename "$program")"
      "$program" --benchmark_min_time=0.2
    done
    ;;
  *)
    sed -n '2,7p' "$0"
    exit 2
    ;;
esac
