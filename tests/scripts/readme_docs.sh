#!/usr/bin/env bash
# The README's screens and pictures are what the program shows today: tools/make-docs
# replays docs/keys/*.keys and compares without writing anything.
# Usage: readme_docs.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
python3 "$src/tools/make-docs" --build "$build" --check
