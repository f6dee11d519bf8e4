#!/usr/bin/python3
"""The package's copyright file is in Debian's machine-readable format, read
with Debian's own parser (python3-debian) in its strict mode: a header with
Format, a Files paragraph for every file the package installs, and the text
of every licence those paragraphs name.
Usage: check_copyright.py COPYRIGHT_FILE CONTENTS_LIST (one installed path a line)"""
import sys

from debian.copyright import Copyright, NotMachineReadableError


def main():
    try:
        with open(sys.argv[1], encoding="utf-8") as text:
            copyright = Copyright(text, strict=True)
    except (NotMachineReadableError, ValueError) as error:
        print("not machine-readable: %s" % error)
        return 1
    texts = {paragraph.license.synopsis for paragraph in copyright.all_license_paragraphs()}
    problems = []
    for paragraph in copyright.all_files_paragraphs():
        if not paragraph.copyright:
            problems.append("Files: %s has no Copyright" % " ".join(paragraph.files))
        licence = paragraph.license
        if licence is None:
            problems.append("Files: %s has no License" % " ".join(paragraph.files))
        elif not licence.text and licence.synopsis not in texts:
            problems.append("licence %s has no text" % licence.synopsis)
    with open(sys.argv[2], encoding="utf-8") as contents:
        paths = [line.strip().lstrip("/") for line in contents if line.strip() and not line.strip().endswith("/")]
    problems += ["no Files paragraph covers %s" % path for path in paths
                 if copyright.find_files_paragraph(path) is None]
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("machine-readable copyright: %d files under %s"
          % (len(paths), ", ".join(sorted({p.license.synopsis for p in copyright.all_files_paragraphs()}))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
