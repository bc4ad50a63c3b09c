"""The README's Python example runs as shown: the pycon block after the
marker line is a doctest."""

import doctest
import os

from conftest import REPO

MARKER = "<!-- python:"


def readme_example():
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next(k for k, line in enumerate(lines) if line.startswith(MARKER))
    opening = next(k for k in range(start, len(lines)) if lines[k].startswith("```"))
    closing = next(k for k in range(opening + 1, len(lines)) if lines[k].startswith("```"))
    return "\n".join(lines[opening + 1:closing]) + "\n"


def test_the_readme_example_runs_as_shown():
    text = readme_example()
    assert ">>> import runemap" in text
    test = doctest.DocTestParser().get_doctest(text, {}, "README.md", "README.md", 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    failures = []
    runner.run(test, out=failures.append)
    assert runner.failures == 0, "".join(failures)
    assert runner.tries > 5
