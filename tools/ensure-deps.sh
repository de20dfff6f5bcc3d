#!/bin/sh
# Makes sure the Debian packages the build and the tests need are here:
# installs the missing ones when run as root, otherwise names the apt-get line.
set -e
packages="cmake g++ binutils make libgtest-dev libncurses-dev libunicorn-dev bible-kjv dosbox tmux"
missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing > /dev/null
else
  echo "missing packages:$missing" >&2
  echo "run: sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi
