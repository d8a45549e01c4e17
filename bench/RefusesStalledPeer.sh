#!/bin/sh
# A peer that stalls must not give a ratio either: the bench stops it after its time limit, refuses
# the row saying so, and ends with a failure. A curl that waits far longer than the limit before it
# does its work stands in for one; it is gone once the bench is.
set -u
bench="$1"
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
real=$(command -v curl)
cat > "$fake/curl" <<SCRIPT
#!/bin/sh
echo \$\$ >> "$fake/pids"
sleep 40 >/dev/null 2>&1
exec "$real" "\$@"
SCRIPT
chmod +x "$fake/curl"
output=$(PATH="$fake:$PATH" "$bench" --quick --only "20 files of 4 KiB, FTP upload" 2>&1)
status=$?
echo "$output"
refused=$(echo "$output" | grep -c '^| .*FTP upload | curl | | | refused: curl: curl stalled')
ratios=$(echo "$output" | grep -c '^| .*FTP upload | curl | [0-9]')
[ "$status" -ne 0 ] || { echo "FAIL: the bench ended successfully"; exit 1; }
# The row, printed as measured and again in the table.
[ "$refused" -eq 2 ] || { echo "FAIL: $refused rows refused for a stalled curl, not 2"; exit 1; }
[ "$ratios" -eq 0 ] || { echo "FAIL: a ratio was printed for a stalled peer"; exit 1; }
for pid in $(cat "$fake/pids"); do
  if kill -0 "$pid" 2>/dev/null && grep -q "$fake/curl" "/proc/$pid/cmdline" 2>/dev/null; then
    echo "FAIL: the stalled curl $pid outlived the bench"; exit 1
  fi
done
echo "ok"
