#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (QUILLON_FUZZ=ON).
#
#   run.sh smoke <build> <target> <seconds>    one target over its seeds and the corpus gathered so
#                                              far, one process; fails on any finding (ctest)
#   run.sh long <build> <seconds> <workers>    every target in turn, <workers> processes each,
#                                              growing the gathered corpus; prints per target the
#                                              executions and the findings (crashes, hangs, leaks,
#                                              memory exhaustion); fails on any finding
#
# Work files live in <build>/fuzz-work/: corpus/<target>/ (what the long runs gathered),
# findings/<target>/ (inputs that crashed, hung, leaked or ran out of memory) and <target>.log.
# The targets' private homes go to /dev/shm when it can be written (the settings store syncs
# every write, which a disk makes slow), else to fuzz-work/tmp/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mode=${1:?mode: smoke or long}
build=$(cd "${2:?build folder}" && pwd)
work=$build/fuzz-work
mkdir -p "$work/tmp"

# The quarantine holds freed memory back to catch late uses; one input's frees fit well within
# 32 MB, and the default 256 MB costs a page fault per allocation on small machines.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for symbolizer in llvm-symbolizer-16 llvm-symbolizer llvm-symbolizer-14; do
    if command -v "$symbolizer" >/dev/null; then
        export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v "$symbolizer")}
        break
    fi
done

temp_root=$work/tmp
[[ -d /dev/shm && -w /dev/shm ]] && temp_root=/dev/shm
temps=()
trap 'rm -rf "${temps[@]}"' EXIT
new_temp() { # <name>: a fresh folder, removed at exit, in $temp
    temp=$(mktemp -d "$temp_root/quillon-fuzz-$1-XXXXXX")
    temps+=("$temp")
}

prepare() { # <target>
    [[ -x $build/fuzz/fuzz_$1 ]] || { echo "run.sh: $build/fuzz/fuzz_$1 is not built" >&2; exit 2; }
    mkdir -p "$work/corpus/$1" "$work/findings/$1"
}

common_flags() { # <target>
    echo -timeout=25 -rss_limit_mb=2560 -max_len=65536 "-artifact_prefix=$work/findings/$1/"
}

case $mode in
smoke)
    target=${3:?target}
    seconds=${4:-3}
    prepare "$target"
    # New inputs go to a scratch folder: the seeds stay as they are, and the gathered corpus
    # grows only in long runs.
    new_temp "$target"
    scratch=$temp
    mkdir "$scratch/corpus" "$scratch/home"
    log=$work/smoke-$target.log
    status=0
    TMPDIR=$scratch/home "$build/fuzz/fuzz_$target" $(common_flags "$target") \
        -max_total_time="$seconds" -print_final_stats=1 \
        "$scratch/corpus" "$here/corpus/$target" "$work/corpus/$target" >"$log" 2>&1 || status=$?
    # The progress lines say little; the rest (totals, any report) is shown.
    grep -Ev $'^#[0-9]+\t(NEW|REDUCE|pulse)' "$log" || true
    exit "$status"
    ;;
long)
    seconds=${3:-60}
    workers=${4:-1}
    new_temp start
    stamp=$temp
    failed=0
    rows=()
    for source in "$here"/targets/*.cpp; do
        target=$(basename "$source" .cpp)
        prepare "$target"
        log=$work/$target.log
        echo "== $target: $seconds s in $workers processes (log: $log)"
        new_temp "$target"
        home=$temp
        # Independent processes sharing the gathered corpus, each writing fuzz-<n>.log where it
        # runs; each ends at its first finding.
        status=0
        (cd "$home" && TMPDIR=$home "$build/fuzz/fuzz_$target" $(common_flags "$target") \
            -jobs="$workers" -workers="$workers" -use_value_profile=1 -print_final_stats=1 \
            -max_total_time="$seconds" "$work/corpus/$target" "$here/corpus/$target") \
            >"$log" 2>&1 || status=$?
        cat "$home"/fuzz-*.log >>"$log" 2>/dev/null || true
        # The gathered corpus shrinks to the inputs that keep its coverage, so that it stays quick
        # to load for the short runs of ctest.
        mkdir "$home/merged"
        if (cd "$home" && TMPDIR=$home "$build/fuzz/fuzz_$target" $(common_flags "$target") \
                -merge=1 "$home/merged" "$work/corpus/$target") >>"$log" 2>&1; then
            rm -rf "$work/corpus/$target"
            mv "$home/merged" "$work/corpus/$target"
        fi
        execs=$(awk '/^stat::number_of_executed_units:/ { n += $2; seen = 1 }
                     END { if (seen) print n }' "$log")
        corpus=$(find "$work/corpus/$target" -type f | wc -l)
        findings=$(find "$work/findings/$target" -type f -newer "$stamp" | wc -l)
        if [[ -z $execs ]]; then
            echo "   no totals in the log (exit status $status); its end:"
            tail -n 20 "$log"
            failed=1
        fi
        [[ $findings -eq 0 && $status -eq 0 ]] || failed=1
        rows+=("$(printf '%-14s %12s %9s %7s %8s' "$target" "${execs:-?}" \
            "$(( ${execs:-0} / seconds ))" "$corpus" "$findings")")
    done
    echo
    printf '%-14s %12s %9s %7s %8s\n' target executions "per s" corpus findings
    printf '%s\n' "${rows[@]}"
    if [[ $failed -ne 0 ]]; then
        echo "Findings are in $work/findings/<target>/; one replays with $build/fuzz/fuzz_<target> <file>"
        exit 1
    fi
    ;;
*)
    echo "run.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
