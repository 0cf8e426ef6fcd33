#!/usr/bin/env bash
# Installs what the build, the tests and the benchmark need, only when missing.
# Safe to run again: a machine that has everything installs nothing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang libfuzzer-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  ghostscript libtiff-tools libtiff-dev netpbm imagemagick
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev
  libjpeg-turbo-progs webp optipng pngcrush
  python3 python3-ezdxf potrace poppler-utils time
  libxml2-utils librsvg2-bin qpdf emf2svg
  xvfb xdotool x11-utils xclip
  libsane-dev libsane1 sane-utils
)
# The DXF importer of a drawing program, run by the tests on our DXF; its
# recommended packages (a whole desktop) are not needed.
lean=(inkscape python3-lxml python3-numpy python3-cssselect python3-tinycss2)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
updated=false

# install [apt-get options...] -- PACKAGE...: installs those not installed yet.
install() {
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}"
  if ! $updated; then
    $SUDO apt-get update -qq
    updated=true
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
}

install -- "${packages[@]}"
install --no-install-recommends -- "${lean[@]}"
