#!/usr/bin/env bash
# Installs what the build and the tests need, then configures and builds.
# Usage: tools/setup.sh BUILD_DIR [cmake options...]; TALVERNE_TARGETS limits what is built.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake pkg-config make libncurses-dev libchafa-dev libglib2.0-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev tmux ngspice python3-scipy)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    # A fresh machine has no package lists yet: update first, as the root path does.
    echo "TALVERNE needs these system packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

build="$1"; shift
cmake -S . -B "$build" "$@" >/dev/null
# shellcheck disable=SC2086  # the target list is meant to split
cmake --build "$build" -j"$(nproc)" ${TALVERNE_TARGETS:+--target $TALVERNE_TARGETS}
