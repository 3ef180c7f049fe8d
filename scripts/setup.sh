#!/usr/bin/env bash
# Installs the Debian packages the client, its tests and benchmarks need, then builds into build/.
# Installs run without recommended packages, so every package whose headers or tools the build
# reaches is named here, including those another package only recommends (libxrandr-dev, which
# GLFW's native header needs, is one).
# Safe to run again: apt-get skips what is there and the build is incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  libluajit-5.1-dev libtolua++5.1-dev lua-cjson-dev lua-socket-dev lua-socket lua-filesystem-dev
  libprotobuf-dev protobuf-compiler zlib1g-dev libminizip-dev libcurl4-openssl-dev rapidjson-dev
  libpng-dev libjpeg62-turbo-dev libglfw3-dev libglew-dev libgl-dev libglu1-mesa-dev
  libx11-dev libxrandr-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libpugixml-dev
  libflatbuffers-dev flatbuffers-compiler libssl-dev
  xvfb xauth libgl1-mesa-dri x11-utils libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev luajit python3 curl lighttpd
  debootstrap
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
