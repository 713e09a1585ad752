#!/usr/bin/env bash
# Installs the Debian 12 packages Nimbrel needs that are missing, and builds it into build/.
# Safe to run again: it installs only what is missing and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake make pkg-config
  libgtkmm-3.0-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The history of visited pages and the sites' zoom live in an SQLite database.
  libsqlite3-dev
  xvfb xauth
  # Fuzzing and the sanitizer build (scripts/fuzz.sh, scripts/test.sh): clang, its runtimes for
  # -fsanitize=fuzzer,address,undefined, and llvm-symbolizer for readable reports.
  clang libclang-rt-14-dev llvm-14
  # The HTTPS test server makes its self-signed certificate with openssl; GLib's TLS comes from
  # glib-networking.
  openssl glib-networking
  # Liberation Sans stands in for Arial, which the window design names.
  fonts-liberation2 fonts-dejavu-core
  # Installing and packaging (cpack's DEB generator computes dependencies with dpkg-shlibdeps
  # and file) and the validators the install test runs; a private session bus for the
  # one-browser-per-session tests; Xlib, through which those tests see the windows.
  dpkg-dev file desktop-file-utils appstream dbus-daemon libx11-dev
  # The package test checks the .deb with lintian; the contrast test switches to the dark and
  # high-contrast themes.
  lintian gnome-themes-extra
  # Spell checking lists the installed dictionaries through enchant; its test checks English.
  libenchant-2-dev hunspell-en-us
  # The X test keyboard, through which the desktop tests answer the browser's own question boxes.
  libxtst-dev
  # The window tests run on Wayland too (scripts/test.sh), under a headless Weston; its headless
  # backend has no input, so the tests build it a seat as a module against libweston's headers.
  weston libweston-10-dev
  # The accessibility test reads the browser's tree as screen readers do: at-spi2-core's bus
  # configuration and registry, and libatspi to read it.
  at-spi2-core libatspi2.0-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j"$(nproc)"
