#!/usr/bin/env bash
# Fresh Debian 12: install what is missing, build everything (programs, tests, benchmarks), run every
# test headless and print the figures. As root (CI), no test may skip, and the test programs then
# run once more as a normal account (scripts/test_as_user.sh), where tests that need root skip.
# A contributor who is not root gets the one run, with skips allowed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
asRoot=false
[ "$(id -u)" -eq 0 ] && asRoot=true
"$root/scripts/install_deps.sh" all
"$root/scripts/build.sh" -DLUMENFOLD_TESTS=ON -DLUMENFOLD_BENCH=ON
build=$(cd "$build" && pwd)
export QT_QPA_PLATFORM=offscreen
results=$build/ctest-results.xml
rm -f "$results"
status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600 --output-junit "$results") || status=$?
if $asRoot; then
  echo "== as root"
  "$root/scripts/ctest_results.sh" "$results" || status=$((status ? status : 1))
  echo "== as a normal account"
  BUILD_DIR=$build "$root/scripts/test_as_user.sh" || status=$((status ? status : 1))
else
  "$root/scripts/ctest_results.sh" "$results" --allow-skips || status=$((status ? status : 1))
fi
exit "$status"
