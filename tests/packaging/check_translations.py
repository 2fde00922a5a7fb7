#!/usr/bin/env python3
"""Each translations/corvale_xx.ts is exactly what lupdate makes of today's
sources (no text missing, none left over) and has no unfinished, obsolete
or vanished entry; lrelease takes it without a warning.

usage: check_translations.py LUPDATE LRELEASE PROJECT_JSON TS..."""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def main():
    lupdate, lrelease, project = sys.argv[1:4]
    failures = []
    for ts in sys.argv[4:]:
        name = os.path.basename(ts)
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, name)
            shutil.copyfile(ts, copy)
            run = subprocess.run([lupdate, "-project", project, "-no-obsolete", "-locations", "none",
                                  "-ts", copy], capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{name}: lupdate failed: {run.stderr.strip()}")
                continue
            with open(ts, encoding="utf-8") as f:
                committed = f.read()
            with open(copy, encoding="utf-8") as f:
                updated = f.read()
            if updated != committed:
                failures.append(f"{name}: not what lupdate makes of the sources (a text added, changed or "
                                f"gone): build the target corvale_lupdate and translate")
            for kind in ("unfinished", "obsolete", "vanished"):
                count = len(re.findall(r'<translation[^>]*type="%s"' % kind, updated))
                if count:
                    failures.append(f"{name}: {count} {kind} entries")
            empty = len(re.findall(r"<translation>\s*</translation>|<numerusform>\s*</numerusform>", updated))
            if empty:
                failures.append(f"{name}: {empty} empty translations")
            qm = os.path.join(tmp, "out.qm")
            run = subprocess.run([lrelease, copy, "-qm", qm], capture_output=True, text=True)
            if run.returncode != 0 or "unfinished" in run.stdout.lower() and " 0 unfinished" not in run.stdout:
                failures.append(f"{name}: lrelease: {run.stdout.strip()} {run.stderr.strip()}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
