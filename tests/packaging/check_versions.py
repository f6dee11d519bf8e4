#!/usr/bin/env python3
"""The files that state the version and cannot take it from the build agree
with the project version: the newest entry of the changelog and of the
AppStream releases (release notes, written by hand for each release, on one
date), and the page-API package, whose version is the shell's.
Usage: check_versions.py SOURCE_DIR PROJECT_VERSION"""
import datetime
import email.utils
import json
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

# "kivro-videoedit (1.1.0) stable; urgency=medium" and its closing line
# " -- Kivro <support@kivro.io>  Thu, 31 Dec 2026 00:00:00 +0000".
CHANGELOG_ENTRY = re.compile(r"^kivro-videoedit \(([^)]+)\) ")
CHANGELOG_TRAILER = re.compile(r"^ -- .+ <[^>]+>  (.+)$")


def newest_changelog_entry(path):
    version = date = None
    for line in path.read_text(encoding="utf-8").splitlines():
        if version is None:
            match = CHANGELOG_ENTRY.match(line)
            if not match:
                raise ValueError("%s does not begin with an entry of kivro-videoedit: %r" % (path, line))
            version = match.group(1)
            continue
        match = CHANGELOG_TRAILER.match(line)
        if match:
            date = email.utils.parsedate_to_datetime(match.group(1)).astimezone(datetime.timezone.utc).date()
            return version, date
    raise ValueError("%s: the newest entry has no closing line" % path)


def newest_release(path):
    releases = ElementTree.parse(path).getroot().find("releases")
    newest = releases.find("release") if releases is not None else None
    if newest is None:
        raise ValueError("%s lists no release" % path)
    return newest.get("version"), datetime.date.fromisoformat(newest.get("date"))


def main():
    source, version = pathlib.Path(sys.argv[1]), sys.argv[2]
    linux = source / "packaging" / "linux"
    changelog_version, changelog_date = newest_changelog_entry(linux / "changelog")
    release_version, release_date = newest_release(linux / "io.kivro.desktop.videoedit.metainfo.xml")
    package = json.loads((source / "packages" / "shell-api" / "package.json").read_text(encoding="utf-8"))
    stated = [
        ("packaging/linux/changelog, newest entry", changelog_version),
        ("packaging/linux/io.kivro.desktop.videoedit.metainfo.xml, newest release", release_version),
        ("packages/shell-api/package.json", package.get("version")),
    ]
    failures = ["%s names %s, the project version is %s" % (where, found, version)
                for where, found in stated if found != version]
    if changelog_date != release_date:
        failures.append("release %s is dated %s in the changelog and %s in the AppStream metadata"
                        % (version, changelog_date, release_date))
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("version %s of %s in the changelog, the AppStream metadata and the page-API package"
          % (version, changelog_date))
    return 0


if __name__ == "__main__":
    sys.exit(main())
