#!/bin/bash
# Runs the keeper's request parser under libFuzzer for a bounded time, from the corpus kept in
# keeper/corpus/; what the run finds besides is kept in the build folder for the next run, and a
# crash leaves its input there too.
# Usage: fuzz.sh FUZZER SECONDS
set -euo pipefail
fuzzer=$1 seconds=$2
here=$(readlink -f "$(dirname "$0")")
found=$(dirname "$fuzzer")/corpus
mkdir -p "$found"
# Longer than the longest request, so that the too-long refusals are reached too.
exec "$fuzzer" -max_total_time="$seconds" -max_len=200000 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$(dirname "$fuzzer")/" "$found" "$here/corpus"
