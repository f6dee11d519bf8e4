#!/usr/bin/env bash
# A minimal Debian 13 (trixie) root for building and testing the shell on the
# current stable release from a Debian 12 machine (or any Debian machine with
# debootstrap). Runs as root.
#
#   scripts/debian13-root.sh make        make the root if it is missing, then
#                                        install and upgrade what .ci/packages*.txt
#                                        name (a second run only refreshes)
#   scripts/debian13-root.sh refresh     the same
#   scripts/debian13-root.sh remake      throw the root away and make it again
#   scripts/debian13-root.sh run CMD...  run CMD inside the root, in this
#                                        checkout (bind-mounted at its own path)
#   scripts/debian13-root.sh shell       an interactive shell there
#   scripts/debian13-root.sh path        print where the root lives
#
# The root and the downloaded packages are kept under KIVRO_CI_CACHE
# (/var/cache/kivro-ci by default), so later runs on one machine download only
# what changed. Packages come from the Debian mirror apt already uses on this
# machine: it is read from /etc/apt/sources.list* at every run. The root
# follows trixie, trixie-updates and trixie-security, as a user's system does.
#
# `run` works in a private mount namespace: nothing it mounts outlives it,
# and several runs may share the root at once. Only variables named here pass
# into the root: KIVRO_*, CCACHE_*, BUILD_DIR, TARGETS, FUZZ_SECONDS, CC, CXX,
# CFLAGS, CXXFLAGS, CPPFLAGS, LDFLAGS, DEB_*, CTEST_*, TERM. Compiler caches
# are the root's own (KIVRO_CI_CACHE/ccache-trixie), apart from the host's.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${KIVRO_CI_CACHE:-/var/cache/kivro-ci}
root=$cache/trixie-root
debs=$cache/trixie-debs
suite=trixie

die() { echo "debian13-root: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || die "run as root"

# The first Debian archive and security archive URIs among apt's sources
# (one-line and deb822 forms). Prints "archive security".
host_mirrors() {
  python3 - /etc/apt/sources.list /etc/apt/sources.list.d/* <<'EOF'
import sys, re, os
archive = security = None
def take(uri, suites):
    global archive, security
    uri = uri.rstrip("/")
    for s in suites:
        if s.endswith("-security") and security is None:
            security = uri
        elif re.fullmatch(r"[a-z]+(-updates)?", s) and archive is None and "debian" in uri:
            archive = uri
for path in sys.argv[1:]:
    if not os.path.isfile(path) or not (path.endswith(".list") or path.endswith(".sources")):
        continue
    text = open(path).read()
    if path.endswith(".list"):
        for line in text.splitlines():
            m = re.match(r"\s*deb\s+(\[[^]]*\]\s+)?(\S+)\s+(\S+)", line)
            if m:
                take(m.group(2), [m.group(3)])
    else:
        for stanza in re.split(r"\n\s*\n", text):
            fields = {}
            for line in stanza.splitlines():
                if line.startswith("#") or ":" not in line:
                    continue
                k, v = line.split(":", 1)
                fields[k.strip().lower()] = v.split()
            if "deb" not in fields.get("types", []) or fields.get("enabled", ["yes"])[0] == "no":
                continue
            for uri in fields.get("uris", []):
                take(uri, fields.get("suites", []))
if archive is None:
    sys.exit("no Debian archive in apt's sources")
print(archive, security or "")
EOF
}

write_sources() {
  local archive security
  read -r archive security < <(host_mirrors)
  {
    echo "deb $archive $suite main"
    echo "deb $archive $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
  } >"$root/etc/apt/sources.list"
  rm -f "$root"/etc/apt/sources.list.d/*.sources "$root"/etc/apt/sources.list.d/*.list
  # Same lean indexes as the host: no AppStream catalogues, no translations.
  cat >"$root/etc/apt/apt.conf.d/90kivro-ci" <<'EOF'
Acquire::IndexTargets::deb::DEP-11 { DefaultEnabled "false"; };
Acquire::IndexTargets::deb::DEP-11-icons { DefaultEnabled "false"; };
Acquire::Languages "none";
APT::Install-Recommends "false";
Binary::apt::APT::Keep-Downloaded-Packages "true";
EOF
  rm -f "$root/etc/apt/apt.conf.d/docker-clean"
}

# Mounts for a command inside the root; called in a private mount namespace.
mount_all() {
  # The root must be a mount point: unshare --propagation inside it fails
  # otherwise (the end-to-end tests' namespaces).
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mkdir -p "$root/run" && mount -t tmpfs -o mode=755 tmpfs "$root/run"
  mkdir -m 755 "$root/run/user" "$root/run/lock"
  mkdir -p "$debs" "$cache/ccache-trixie"
  mount --bind "$debs" "$root/var/cache/apt/archives"
  mkdir -p "$root/root/.cache/kivro-ccache"
  mount --bind "$cache/ccache-trixie" "$root/root/.cache/kivro-ccache"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root$repo"
  mount --bind "$repo" "$root$repo"
  # A worktree's .git names the main repository's git folder: bring it along.
  if [ -f "$repo/.git" ]; then
    local common
    common=$(git -C "$repo" rev-parse --git-common-dir 2>/dev/null || true)
    if [ -n "$common" ]; then
      common=$(cd "$repo" && cd "$common" && pwd)
      case "$common" in "$repo"/*) ;; *)
        mkdir -p "$root$common" && mount --bind "$common" "$root$common" ;;
      esac
    fi
  fi
}

inside() {
  local env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
             LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive)
  local v
  while IFS= read -r v; do
    case "$v" in
      KIVRO_CI_CACHE|CCACHE_DIR) ;;
      KIVRO_*|CCACHE_*|BUILD_DIR|TARGETS|FUZZ_SECONDS|CC|CXX|CFLAGS|CXXFLAGS|CPPFLAGS|LDFLAGS|DEB_*|CTEST_*|TERM)
        env+=("$v=${!v}") ;;
    esac
  done < <(compgen -e)
  unshare --mount --propagation private -- "$0" __enter "${env[@]}" -- "$@"
}

make_root() {
  mkdir -p "$cache" "$debs"
  exec 9>"$cache/trixie.lock"
  flock 9
  if [ ! -x "$root/usr/bin/apt-get" ]; then
    command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
    local archive security
    read -r archive security < <(host_mirrors)
    rm -rf "$root.new"
    echo "debian13-root: debootstrap $suite into $root"
    debootstrap --variant=minbase --cache-dir="$debs" "$suite" "$root.new" "$archive"
    rm -rf "$root" && mv "$root.new" "$root"
  fi
  write_sources
  inside bash -c 'apt-get update -qq && apt-get -o DPkg::Lock::Timeout=600 -y -qq dist-upgrade >/dev/null &&
                  apt-get -y -qq install --no-install-recommends python3 git ccache >/dev/null &&
                  scripts/setup-debian.sh'
  echo "debian13-root: ready: $root ($(chroot "$root" cat /etc/debian_version))"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  make|refresh) make_root ;;
  remake) rm -rf "$root"; make_root ;;
  run)
    [ $# -gt 0 ] || die "run: no command"
    [ -x "$root/usr/bin/apt-get" ] || die "no root yet: run '$0 make' first"
    inside "$@" ;;
  shell)
    [ -x "$root/usr/bin/apt-get" ] || die "no root yet: run '$0 make' first"
    inside bash -i ;;
  path) echo "$root" ;;
  __enter)
    # In the private mount namespace made by `inside`.
    env=()
    while [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    mount_all
    exec chroot "$root" /usr/bin/env -i "${env[@]}" bash -c 'cd "$0" && exec "$@"' "$repo" "$@" ;;
  *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
esac
