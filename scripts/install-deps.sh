#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing ZEL Phone need.
# Idempotent: it asks apt only for what is missing, as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  # Qt 6 and friends
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev libgl-dev
  libzip-dev libssl-dev nlohmann-json3-dev libfontconfig-dev
  # the JSON reader of the save files
  libsimdjson-dev
  # media playback backend for Qt Multimedia
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  # the formatting check of CI (scripts/check-format.sh)
  clang-format-14
  # the backup benchmark compares with the system's archivers
  zip unzip
  # translations
  gettext
  # the Debian package (scripts/package.sh: CPack reads library dependencies with these)
  dpkg-dev file
  # the crash-and-fault loop (tests/soak) plays the real game on a virtual display;
  # the media playback test starts an Xvfb of its own
  xvfb xdotool
  # the screen reader's test reads the real game's accessibility tree over a
  # D-Bus session of its own with the AT-SPI registry (tests/a11y)
  dbus at-spi2-core python3-pyatspi
  # the kill tests of zel-save (and the soak loop's restore lane) have strace
  # stop the tool at the n-th call of a system call
  strace
  # the language server's test drives a real editor's client (Neovim, headless)
  neovim
  # zel-dialogue graph draws SVG through Graphviz dot (its tests render every chapter)
  graphviz
  # drawing the packaged pictures (content-src/pictures, run by hand)
  imagemagick fonts-dejavu-core
  # the packaged fonts: the default one, the Japanese one and the Simplified
  # Chinese one (copied into content/assets/fonts by the build)
  fonts-ipaexfont-gothic fonts-wqy-microhei
  # voice messages and the test video of the chats (content-src/chat_media, run by hand)
  espeak-ng sox ffmpeg
  # colour emoji in chat messages (and in the rendered widget pictures of the
  # tests), packaged by the build as every language's emoji fallback
  fonts-noto-color-emoji
  # the build takes the default font's few black-and-white emoji out of it, so
  # every emoji comes from the colour emoji font (pyftsubset)
  fonttools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
