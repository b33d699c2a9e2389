#!/bin/sh
# Runs a command under Memcheck for ctest. Exits 77 (which the test declares as "skipped") when valgrind is
# not installed, and 1 on any memory error or leak that the suppressions file does not explain.
# usage: run-valgrind.sh <suppressions file> <command> [arguments...]
set -eu
if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (scripts/install-deps.sh installs it): skipped"
    exit 77
fi
suppressions="$1"
shift
exec valgrind --error-exitcode=1 --leak-check=full --suppressions="$suppressions" "$@"
