#!/bin/sh
# A peer that fails without saying so must not give a ratio: the bench refuses the row with the
# reason and ends with a failure. A curl stands in for one, of either kind:
#   silent   does nothing and exits 0, as if it had copied
#   stalled  waits far longer than the bench's limit before it does its work; the bench stops it,
#            and it is gone once the bench is
set -u
bench="$1"
kind="${2:-silent}"
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
case "$kind" in
  silent)
    printf '#!/bin/sh\nexit 0\n' > "$fake/curl"
    only="FTP upload"; rows=4; reason="the copy holds 0 files" ;;
  stalled)
    printf '#!/bin/sh\necho $$ >> "%s/pids"\nsleep 40 >/dev/null 2>&1\nexec "%s" "$@"\n' \
      "$fake" "$(command -v curl)" > "$fake/curl"
    only="20 files of 4 KiB, FTP upload"; rows=2; reason="curl stalled" ;;
  *) echo "unknown kind of peer: $kind"; exit 2 ;;
esac
chmod +x "$fake/curl"
output=$(PATH="$fake:$PATH" "$bench" --quick --only "$only" 2>&1)
status=$?
echo "$output"
refused=$(echo "$output" | grep -c "^| .*FTP upload | curl | | | refused: curl: $reason")
ratios=$(echo "$output" | grep -c '^| .*FTP upload | curl | [0-9]')
[ "$status" -ne 0 ] || { echo "FAIL: the bench ended successfully"; exit 1; }
# Each row, printed as measured and again in the table.
[ "$refused" -eq "$rows" ] || { echo "FAIL: $refused refused rows, not $rows"; exit 1; }
[ "$ratios" -eq 0 ] || { echo "FAIL: a ratio was printed for a failed peer"; exit 1; }
for pid in $(cat "$fake/pids" 2>/dev/null); do
  if kill -0 "$pid" 2>/dev/null && grep -q "$fake/curl" "/proc/$pid/cmdline" 2>/dev/null; then
    echo "FAIL: the stalled curl $pid outlived the bench"; exit 1
  fi
done
echo "ok"
