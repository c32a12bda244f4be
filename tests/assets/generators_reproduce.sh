#!/usr/bin/env bash
# The scene and level generators are the source of assets/: running them again on a copy of the
# tree must give back exactly the files that are checked in. A hand edit to a generated file shows
# up here as a difference.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
cp -r "$src/scripts" "$src/assets" "$work/tree/"
cp -r "$work/tree/assets" "$work/before"
for gen in "$work"/tree/scripts/make_*.py; do
  python3 "$gen" >/dev/null
done
if ! diff -r "$work/before" "$work/tree/assets" >"$work/diff"; then
  echo "the generators in scripts/ no longer reproduce assets/:"
  head -n 60 "$work/diff"
  exit 1
fi
echo "every generated asset is reproduced by scripts/"
