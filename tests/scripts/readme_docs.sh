#!/usr/bin/env bash
# The README's screens and pictures are what the program shows today: tools/make-docs
# replays docs/keys/*.keys and compares without writing anything. A marker it cannot read
# must fail too, or a typo would leave that excerpt unchecked for good.
# Usage: readme_docs.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
python3 "$src/tools/make-docs" --build "$build" --check || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/docs"
cp "$src/tools/make-docs" "$work/tools/"
cp -r "$src/docs/keys" "$work/docs/"
first=$(grep -m1 -n '^<!-- screen .* rows [0-9]*-[0-9]* -->$' "$src/README.md" | cut -d: -f1)
[ -n "$first" ] || { echo "FAIL: README.md has no screen marker with rows"; exit 1; }
for broken in 's/ rows \([0-9]*\)-[0-9]* -->/ rows \1 -->/' 's/ rows [0-9]*-[0-9]* -->/ rows 20-30 -->/'; do
  sed "${first}${broken}" "$src/README.md" > "$work/README.md"
  if python3 "$work/tools/make-docs" --build "$build" --check > "$work/out.txt" 2>&1; then
    echo "FAIL: a broken marker ($broken) passed the check"
    exit 1
  fi
  grep -q "README.md line $first:" "$work/out.txt" || { echo "FAIL: $broken: $(cat "$work/out.txt")"; exit 1; }
done
echo "readme docs: ok"
