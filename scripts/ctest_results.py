#!/usr/bin/env python3
"""Reads the JUnit file of a ctest run (--output-junit) and prints its figures: tests, passed,
failed, skipped. Exits 1 when a test failed, when none ran, or, without --allow-skips, when a test
did not run: ctest counts a skip as a pass in its exit status, and a GoogleTest skip that ctest was
not told to look for shows only in the test's own output."""
import sys
import xml.etree.ElementTree as ET

path = sys.argv[1]
allow_skips = '--allow-skips' in sys.argv[2:]
cases = ET.parse(path).getroot().iter('testcase')
passed, failed, skipped = [], [], []
for case in cases:
    name = case.get('name')
    out = case.findtext('system-out') or ''
    if case.find('failure') is not None or case.find('error') is not None or case.get('status') == 'fail':
        failed.append(name)
    elif case.get('status') in ('notrun', 'disabled') or case.find('skipped') is not None \
            or '[  SKIPPED ]' in out:
        skipped.append(name)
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
if failed or (skipped and not allow_skips):
    if skipped and not allow_skips:
        print('a test skipped: every test must run here')
    sys.exit(1)
