"""Adds up the JUnit reports of one test run, names each failed test, and prints "N passed, N failed"."""
import pathlib
import sys
import xml.etree.ElementTree as ET

# Enough to find what failed in the tail of a CI log; a run where everything fails names the first.
MAX_NAMED = 40

passed = failed = skipped = 0
failures = []
for report in sorted(pathlib.Path(sys.argv[1]).glob("*.xml")):
    try:
        root = ET.parse(report).getroot()
    except ET.ParseError as e:
        failures.append(f"{report.name}: unreadable report ({e})")
        failed += 1
        continue
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
            # ctest repeats the name as its class and node's runner puts "test" there.
            where = case.get("classname") or ""
            if where in (case.get("name"), "test"):
                where = ""
            failures.append(f"{report.stem}: {where} › {case.get('name')}" if where
                            else f"{report.stem}: {case.get('name')}")
        elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            skipped += 1
        else:
            passed += 1
for name in failures[:MAX_NAMED]:
    print(f"failed: {name}")
if len(failures) > MAX_NAMED:
    print(f"failed: … and {len(failures) - MAX_NAMED} more")
line = f"{passed} passed, {failed} failed"
if skipped:
    line += f", {skipped} skipped"
print(line)
sys.exit(1 if failed else 0)
