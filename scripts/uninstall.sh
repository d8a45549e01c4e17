#!/usr/bin/env bash
# Removes what an install put in place, as its manifest lists it: the files and links it wrote,
# then the folders it made (the lines that end in "/"), deepest first, each only once it is empty.
# A folder that was there before the install stays, empty or not.
#   scripts/uninstall.sh <install_manifest.txt>
set -euo pipefail

manifest=${1:?usage: uninstall.sh <install manifest>}
if [[ ! -f "$manifest" ]]; then
  echo "uninstall: $manifest not found: nothing was installed from this build." >&2
  exit 1
fi

folders=()
listed=0
while IFS= read -r path || [[ -n "$path" ]]; do
  [[ -n "$path" ]] || continue
  listed=$((listed + 1))
  if [[ "$path" == */ ]]; then
    folders+=("${path%/}")
  # Files and links only: a folder is never removed with what it holds.
  elif [[ -L "$path" || -f "$path" ]]; then
    rm -f -- "$path"
    echo "removed $path"
  fi
done < "$manifest"

if [[ $listed -eq 0 ]]; then
  echo "uninstall: $manifest lists nothing to remove."
  exit 0
fi

# In reverse order of their names, a folder comes before the folder that holds it.
if [[ ${#folders[@]} -gt 0 ]]; then
  while IFS= read -r folder; do
    if [[ -d "$folder" && ! -L "$folder" ]] && rmdir -- "$folder" 2>/dev/null; then
      echo "removed $folder/"
    fi
  done < <(printf '%s\n' "${folders[@]}" | LC_ALL=C sort -r -u)
fi
