#!/usr/bin/env bash
# Removes what an install put in place, file by file as CMake's install manifest lists it, then
# the installation folder (lib/parvelle) when nothing else is left in it. Folders the install
# shares with other programs (bin, share/applications, the autostart folder, ...) stay.
#   scripts/uninstall.sh <install_manifest.txt>
set -euo pipefail

manifest=${1:?usage: uninstall.sh <install manifest>}
if [[ ! -f "$manifest" ]]; then
  echo "uninstall: $manifest not found: nothing was installed from this build." >&2
  exit 1
fi

folders=()
while IFS= read -r path || [[ -n "$path" ]]; do
  [[ -n "$path" ]] || continue
  # Files and links only: a folder in the list is never removed with what it holds.
  if [[ -L "$path" || -f "$path" ]]; then
    rm -f -- "$path"
    echo "removed $path"
  fi
  folder=$(dirname -- "$path")
  [[ "$(basename -- "$folder")" == parvelle ]] && folders+=("$folder")
done < "$manifest"

for folder in "${folders[@]+"${folders[@]}"}"; do
  if [[ -d "$folder" ]] && rmdir -- "$folder" 2>/dev/null; then
    echo "removed $folder/"
  fi
done
