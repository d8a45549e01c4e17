#!/bin/sh
# A peer that says it succeeded but left nothing must not give a ratio: the bench refuses the row
# with the reason and ends with a failure. A curl that does nothing and exits 0 stands in for one.
set -u
bench="$1"
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
printf '#!/bin/sh\nexit 0\n' > "$fake/curl"
chmod +x "$fake/curl"
output=$(PATH="$fake:$PATH" "$bench" --quick --only "FTP upload" 2>&1)
status=$?
echo "$output"
refused=$(echo "$output" | grep -c '^| .*FTP upload | curl | | | refused: curl: the copy holds 0 files')
ratios=$(echo "$output" | grep -c '^| .*FTP upload | curl | [0-9]')
[ "$status" -ne 0 ] || { echo "FAIL: the bench ended successfully"; exit 1; }
# Each of the two rows, printed as measured and again in the table.
[ "$refused" -eq 4 ] || { echo "FAIL: $refused refused rows, not 4"; exit 1; }
[ "$ratios" -eq 0 ] || { echo "FAIL: a ratio was printed for a failed peer"; exit 1; }
echo "ok"
