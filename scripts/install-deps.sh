#!/usr/bin/env bash
# Installs every package needed to build, run and test Quillframe Maker on Debian.
# Does nothing when everything is already present. Run as root (or through sudo).
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-webengine-dev qt6-webengine-dev-tools
  libqt6webenginecore6-bin libqt6opengl6-dev libqt6svg6
  # C libraries
  libxml2-dev libxslt1-dev libmimalloc-dev libzip-dev libcairo2-dev libpango1.0-dev libqpdf-dev libglib2.0-dev
  zlib1g-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-damage0-dev
  libxrandr-dev libxtst-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox fluxbox x11-utils xdotool wmctrl
  chromium poppler-utils qpdf
  fonts-dejavu-core
  # what the publishing benchmark compares itself with
  xsltproc imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

# Node.js and npm may come from another source than Debian; only the commands matter.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
