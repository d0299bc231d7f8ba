#!/usr/bin/env bash
# Runs the built test programs as a normal account, as a contributor who is not root would: tests
# that need root skip, naming what they need; any failure fails this script. Needs root, to make
# the account when it is missing and to run as it.
# The account cannot be expected to reach the clone or the build (their parents may be closed to
# it), so it gets a fresh folder of its own holding copies of the test programs, the built
# programs and the sources the tests read, and a HOME there. ctest's files for the copies are the
# build's own with the build's path changed to the copy's.
# Usage: scripts/test_as_user.sh [program ...]
#   programs: test_platform test_imaging test_components test_site_manager test_rotation_tool
#   test_windows (the default: all of them; the real-display test needs the whole machine and a
#   display of its own and runs as root only). $BUILD_DIR: the build (default build/);
#   $TEST_ACCOUNT: the account (default lumenfold-tester, made when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
account=${TEST_ACCOUNT:-lumenfold-tester}
programs=("$@")
[ ${#programs[@]} -gt 0 ] ||
  programs=(test_platform test_imaging test_components test_site_manager test_rotation_tool test_windows)

if [ "$(id -u)" -ne 0 ]; then
  echo "test_as_user: needs root, to make the account $account and run as it" >&2
  exit 2
fi
id -u "$account" >/dev/null 2>&1 || useradd --create-home --user-group --shell /bin/sh "$account"

work=$(mktemp -d /tmp/lumenfold-as-user.XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT
mkdir -p "$work/build/tests" "$work/src" "$work/home" "$work/artifacts"
cp -a "$build/bin" "$work/build/bin"
find "$build/tests" -maxdepth 1 -type f \( -perm -u+x -o -name '*.cmake' -o -name '*.json' \) \
  ! -name CTestTestfile.cmake -exec cp -a {} "$work/build/tests/" \;
tar -C "$root" --exclude=./.git --exclude="./$(realpath --relative-to="$root" "$build")" -cf - . |
  tar -C "$work/src" -xf -
python3 - "$build" "$work/build" "$work/build/tests" "${programs[@]}" <<'PY'
import pathlib, sys
old, new, tests, programs = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]), sys.argv[4:]
for f in tests.glob('*.cmake'):
    f.write_text(f.read_text().replace(old, new))
missing = [p for p in programs if not (tests / (p + '[1]_include.cmake')).exists()]
if missing:
    sys.exit('test_as_user: not built: ' + ' '.join(missing))
(tests / 'CTestTestfile.cmake').write_text(
    ''.join('include("%s/%s[1]_include.cmake")\n' % (tests, p) for p in programs))
PY
chown -R "$account:" "$work"
chmod 0700 "$work"

cores=$(nproc)
status=0
setpriv --reuid="$account" --regid="$account" --init-groups --inh-caps=-all --bounding-set=-all \
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen LUMENFOLD_SOURCE_DIR="$work/src" LUMENFOLD_BIN_DIR="$work/build/bin" \
  LUMENFOLD_WINDOW_ARTIFACTS_DIR="$work/artifacts" \
  ctest --test-dir "$work/build/tests" -j"$cores" --timeout 600 --output-on-failure \
  --output-junit "$work/results.xml" || status=$?
"$root/scripts/ctest_results.sh" "$work/results.xml" --allow-skips || status=$((status ? status : 1))
exit "$status"
