#!/usr/bin/env bash
# scripts/run-suite.sh on a small suite of its own: a skipped test fails the run and is named,
# whether GoogleTest skipped it (GTEST_SKIP, "[  SKIPPED ]", which gtest_discover_tests makes
# ctest count as a skip) or it asked for a skip by its exit code; a suite with no skip passes.
# Usage: skips-fail.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source="$1" work="$2"
rm -rf "$work" && mkdir -p "$work/suite"
trap 'rm -rf "$work"' EXIT
# SKIPS lists the kinds of skip the suite holds: gtest, code.
cat >"$work/suite/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(suite NONE)
enable_testing()
add_test(NAME passes COMMAND ${CMAKE_COMMAND} -E echo "[  PASSED  ] 1 test.")
if("gtest" IN_LIST SKIPS)
    add_test(NAME gtest_skip COMMAND ${CMAKE_COMMAND} -E echo "[  SKIPPED ] Sound.Plays")
    set_tests_properties(gtest_skip PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()
if("code" IN_LIST SKIPS)
    add_test(NAME code_skip COMMAND ${CMAKE_COMMAND} -E false)
    set_tests_properties(code_skip PROPERTIES SKIP_RETURN_CODE 1)
endif()
CMAKE
status=0
check() { # SKIPS EXPECTED_EXIT [NAME...]
    local skips="$1" expected="$2" build="$work/build-${1//;/-}"
    shift 2
    cmake -S "$work/suite" -B "$build" "-DSKIPS=$skips" >/dev/null || return 1
    local out exit=0
    out="$("$source/scripts/run-suite.sh" "$build" 2>&1)" || exit=$?
    if [[ $exit -ne $expected ]]; then
        echo "skips '$skips': exit $exit, expected $expected"
        echo "$out"
        status=1
    fi
    for name in "$@"; do
        grep -q "FAILED: .*skipped" <<<"$out" && grep -q " - $name (Skipped)" <<<"$out" || {
            echo "skips '$skips': $name not reported as skipped"
            echo "$out"
            status=1
        }
    done
}
check "" 0
check "gtest" 1 gtest_skip
check "code" 1 code_skip
check "gtest;code" 1 gtest_skip code_skip
exit $status
