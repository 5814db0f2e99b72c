#!/bin/sh
# Runs every test of a GoogleTest program in a process of its own, each on a fresh private D-Bus bus that serves
# as both its session and its system bus, so no test sees the machine's services or another test's.
# Usage: run-on-private-bus.sh PROGRAM
set -u
program=$1
tests=$("$program" --gtest_list_tests | awk '
  /^[^ ]/ { suite = $1; next }
  /^  /   { print suite $1 }')
[ -n "$tests" ] || { echo "no tests in $program" >&2; exit 1; }
failed=0
for test in $tests; do
  dbus-run-session -- sh -c 'DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS exec "$0" --gtest_filter="$1"' \
    "$program" "$test" || { echo "FAILED: $test" >&2; failed=1; }
done
exit $failed
