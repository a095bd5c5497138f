#!/usr/bin/env bash
# Checks the packages from tools/package.sh on a fresh Debian 12 root made with debootstrap (kept in
# build/debian-root between runs; needs root): `apt-get install ./office-hours_*.deb` must pull in
# every runtime dependency, and the installed game must draw the main menu headless from `/`; then
# the same with the unpacked .tar.gz. The pictures land in out/packages/check-*.png.
#
#   tools/package.sh && sudo tools/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=build/debian-root
deb=$(ls out/packages/office-hours_*.deb | head -n 1)
tgz=$(ls out/packages/office-hours_*.tar.gz | head -n 1)
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
if [ ! -x "$root/bin/bash" ]; then
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
fi
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
mountpoint -q "$root/dev" || mount --bind /dev "$root/dev"
trap 'umount "$root/dev" "$root/proc" 2>/dev/null || true' EXIT
cp "$deb" "$tgz" "$root/root/"
chroot "$root" /bin/bash -euc "
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get purge -y -qq office-hours libegl1 >/dev/null 2>&1 || true
  apt-get autoremove -y -qq --purge >/dev/null 2>&1 || true
  apt-get install -y -qq ./root/$(basename "$deb") >/dev/null
  cd / && office-hours --headless --frames 120 --data-dir /tmp/oh-deb --screenshot /root/check-deb.png
  apt-get remove -y -qq office-hours >/dev/null
  rm -rf /opt/oh && mkdir -p /opt/oh && tar xzf /root/$(basename "$tgz") -C /opt/oh
  cd / && /opt/oh/*/bin/office-hours --headless --frames 120 --data-dir /tmp/oh-tgz --screenshot /root/check-tgz.png
"
cp "$root/root/check-deb.png" "$root/root/check-tgz.png" out/packages/
cmp -s out/packages/check-deb.png out/packages/check-tgz.png || { echo "check-package: the two installs draw different menus"; exit 1; }
echo "check-package: the .deb and the .tar.gz both run on a fresh Debian 12 root (out/packages/check-*.png)"
