# fail and note for the shell tests, sourced by each: every line is led by the test's name, the
# file name of the script that sourced this one.
# shellcheck shell=bash
test_name=$(basename "${BASH_SOURCE[1]}" .sh)

fail() {
    echo "$test_name: FAIL: $*" >&2
    exit 1
}

note() { echo "$test_name: $*"; }
