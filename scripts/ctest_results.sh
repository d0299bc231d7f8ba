#!/usr/bin/env bash
# Reads the JUnit file of a ctest run (--output-junit) and prints its figures: tests, passed,
# failed, skipped. Fails when a test failed, when none ran, or, without --allow-skips, when a test
# did not run: ctest counts a skip as a pass in its exit status, and a GoogleTest skip that ctest
# was not told to look for shows only in the test's own output.
# Usage: scripts/ctest_results.sh <junit file> [--allow-skips]
set -euo pipefail
exec python3 - "$@" <<'PY'
import sys
import xml.etree.ElementTree as ET

path = sys.argv[1]
allow_skips = '--allow-skips' in sys.argv[2:]
passed, failed, skipped = [], [], []
for case in ET.parse(path).getroot().iter('testcase'):
    name = case.get('name')
    out = case.findtext('system-out') or ''
    skip = case.find('skipped')
    status = case.get('status')
    if case.find('failure') is not None or case.find('error') is not None or status == 'fail':
        failed.append(name)
    elif '[  SKIPPED ]' in out or status == 'disabled' or \
            (skip is not None and skip.get('message') == 'SKIP_REGULAR_EXPRESSION_MATCHED'):
        skipped.append(name)
    elif status == 'notrun' or skip is not None:  # not started at all: its program is missing
        failed.append(name)
    else:
        passed.append(name)
total = len(passed) + len(failed) + len(skipped)
print('tests: %d, passed: %d, failed: %d, skipped: %d' % (total, len(passed), len(failed), len(skipped)))
for name in skipped:
    print('  skipped: ' + name)
for name in failed:
    print('  failed: ' + name)
if total == 0:
    print('no test ran')
    sys.exit(1)
if skipped and not allow_skips:
    print('a test skipped: every test must run here')
if failed or (skipped and not allow_skips):
    sys.exit(1)
PY
