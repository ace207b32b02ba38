#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quorvel need; with the
# argument "fuzz" also what scripts/fuzz.sh needs (clang with its libFuzzer runtime).
# Quiet and quick when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev
  libminizip-dev zlib1g-dev libpng-dev libjpeg-dev
  libflac-dev libmpg123-dev libtag1-dev libssl-dev nettle-dev libsoxr-dev
  libvorbis-dev libopusfile-dev libsndfile1-dev libwavpack-dev libavformat-dev libavcodec-dev
  libavutil-dev libebur128-dev
  libasound2-dev libpulse-dev liburing-dev libpipewire-0.3-dev libsqlite3-dev
  libxkbcommon-dev libxkbcommon-x11-dev x11-xkb-utils
  libgtest-dev libgmock-dev libbenchmark-dev libmp3lame-dev
  fonts-liberation2 fonts-dejavu-core locales
  # Tags hold every script and emoji: Noto covers what Liberation and DejaVu lack (CJK,
  # Indic, Thai ... and colour emoji), so cells show glyphs rather than boxes.
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # Encoders the tests make files with, and the reference decoders the benchmarks race.
  ffmpeg wavpack vorbis-tools opus-tools
  flac mpg123 sox xvfb xauth xdotool imagemagick pulseaudio
  dbus-daemon playerctl desktop-file-utils
  # Private sound servers the output tests start, and the screen-reader bus and client
  # the accessibility test reads the window through.
  pipewire pipewire-bin wireplumber at-spi2-core python3-pyatspi
  # A small XEmbed tray the tray icon's end-to-end test docks into.
  trayer
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
