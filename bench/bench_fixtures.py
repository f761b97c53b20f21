"""What the benchmark scripts share: the built program and its generated files."""
import contextlib
import os
import shutil
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKARVELIN = os.path.join(ROOT, "build", "skarvelin")
MAKE_FIXTURES = os.path.join(ROOT, "build", "bench", "make_fixtures")


@contextlib.contextmanager
def generated_fixtures(prefix):
    """A temporary folder holding make_fixtures' files, removed afterwards."""
    for tool in (SKARVELIN, MAKE_FIXTURES):
        if not os.path.exists(tool):
            raise SystemExit(f"{tool} não existe: rode ./test.sh antes")
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        subprocess.run([MAKE_FIXTURES, work], check=True, stdout=subprocess.DEVNULL)
        yield work
    finally:
        shutil.rmtree(work, ignore_errors=True)
