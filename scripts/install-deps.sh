#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  # libarchive-dev: the fuzz target of the archive writer reads its archives back with it
  libsqlite3-dev zlib1g-dev libarchive-dev libcurl4-openssl-dev uuid-dev libsodium-dev
  # Unicode case folding of names, for destinations that ignore case
  libutf8proc-dev
  # the UUID or serial of the disk a version is made on, read from its block device
  libblkid-dev
  qt6-base-dev
  # the keyboard's lock states for the status bar on X11 (Xlib's keyboard extension)
  libx11-dev
  clang-16 libclang-rt-16-dev
  python3 python3-pyftpdlib unzip xdg-utils
  # desktop-file-validate: the install test checks the desktop and autostart entries with it
  desktop-file-utils
  # a second FTP server that lists differently (LIST only), and two more archive readers for the tests
  vsftpd p7zip-full libarchive-tools
  # locale sources: a test builds de_DE.UTF-8 with localedef to run under a locale other than C
  locales
  xvfb xauth trayer fonts-dejavu-core
  # libfaketime: CI runs the schedule, engine and Korvath tests once more with the clock at night
  faketime
  # the tools the benchmark sets the engine against
  coreutils zip curl rsync
  # the disks and shares users back up to, mounted through FUSE by the tests when run as root:
  # exFAT on a loop device, FAT32 and NTFS on image files, an SFTP share over a pipe to sftp-server;
  # chattr and mount for a case-folding folder where the kernel has one. FAT also stands for a file
  # system that stores no extended attributes.
  exfat-fuse exfatprogs fusefat fuse3 dosfstools ntfs-3g sshfs openssh-sftp-server e2fsprogs mount
  # strace: a test fails one system call of a program on a real share (fault injection)
  strace
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: all ${#packages[@]} packages are present."
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi

echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
