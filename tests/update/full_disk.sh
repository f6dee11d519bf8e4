#!/bin/sh
# Runs the full-disk test binary ($1) with TMPDIR on a 64 KiB tmpfs mounted at
# $2 inside a mount namespace of its own, so nothing outside sees the mount.
# Exit 77 tells CTest the test was skipped.
test_binary=$1
mount_point=$2
if [ "$(id -u)" != 0 ]; then
    echo "skipped: mounting a private tmpfs needs root"
    exit 77
fi
mkdir -p "$mount_point" || exit 1
if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "skipped: no mount namespaces here"
    exit 77
fi
exec unshare --mount --propagation private sh -c '
    mount -t tmpfs -o size=64k,mode=0755 kivro-full-disk "$1" || exit 1
    TMPDIR="$1" KIVRO_TINY_TMPFS=1 exec "$2"
' full_disk "$mount_point" "$test_binary"
