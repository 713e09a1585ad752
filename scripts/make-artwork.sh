#!/usr/bin/env bash
# Regenerates every picture under resources/artwork/ from the drawings in scripts/artwork/draw.py.
# The results are committed, so an ordinary build never runs this; run it after changing a
# drawing, then look at the pictures and commit them.
#
# Needs python3, rsvg-convert (librsvg2-bin), ImageMagick and the DejaVu fonts; as root it
# installs whichever of them is missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
draw="$root/scripts/artwork/draw.py"
out="$root/resources/artwork"

need_packages=()
command -v python3 >/dev/null || need_packages+=(python3)
command -v rsvg-convert >/dev/null || need_packages+=(librsvg2-bin)
command -v convert >/dev/null && command -v identify >/dev/null || need_packages+=(imagemagick)
[[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ]] || need_packages+=(fonts-dejavu-core)
if ((${#need_packages[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "make-artwork: please install: ${need_packages[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_packages[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# render NAME WIDTH HEIGHT -> $work/NAME-WxH.png (with alpha)
render() {
  local svg="$work/$1-$2x$3.svg"
  python3 "$draw" "$1" "$2" "$3" >"$svg"
  rsvg-convert "$svg" -o "${svg%.svg}.png"
}

# to_jpeg PNG JPEG QUALITY. JPEG has no alpha: lay the drawing on white. Full-resolution
# chroma keeps thin coloured lines sharp; -strip drops metadata so reruns give identical files.
to_jpeg() {
  convert "$1" -background white -alpha remove -alpha off -strip \
    -sampling-factor 1x1 -quality "$3" "$2"
}

# 24-bit BMP without alpha, as the help window shows it.
to_bmp() {
  convert "$1" -background white -alpha remove -alpha off -strip -type TrueColor "BMP3:$2"
}

# Toolbar pictures: name width height.
toolbar=(
  "new-window 60 62"
  "back 60 62"
  "forward 59 62"
  "stop 60 62"
  "refresh 58 62"
  "home 60 62"
  "favorites 60 62"
  "clear-history 67 61"
  "save 68 62"
  "popups 67 63"
  "print 67 63"
  "copy 67 63"
  "cut 66 63"
  "help 61 57"
  "settings 67 62"
)
# The help window repeats every toolbar picture but its own, larger and square.
help_pictures=(new-window back forward stop refresh home favorites clear-history save popups
  print copy cut settings)
help_size=68

mkdir -p "$out/toolbar" "$out/help" "$out/banners"

for entry in "${toolbar[@]}"; do
  read -r name w h <<<"$entry"
  render "$name" "$w" "$h"
  to_jpeg "$work/$name-${w}x$h.png" "$out/toolbar/$name.jpg" 95
done

for name in "${help_pictures[@]}"; do
  render "$name" "$help_size" "$help_size"
  to_bmp "$work/$name-${help_size}x$help_size.png" "$out/help/$name.bmp"
done

# Small text shows JPEG ringing at lower qualities.
render banner-webkitgtk 221 22
to_jpeg "$work/banner-webkitgtk-221x22.png" "$out/banners/webkitgtk.jpg" 100
render banner-gtk 148 22
to_jpeg "$work/banner-gtk-148x22.png" "$out/banners/gtk.jpg" 100

# The application icon keeps its transparency: rsvg-convert writes the PNGs directly.
python3 "$draw" nimbrel 128 128 >"$out/nimbrel.svg"
rsvg-convert "$out/nimbrel.svg" -w 128 -h 128 -o "$out/nimbrel.png"
rsvg-convert "$out/nimbrel.svg" -w 48 -h 48 -o "$out/nimbrel-48.png"

# Check what was written: format, size and, for the help pictures, 24 bits per pixel.
failed=0
expect() {  # FILE FORMAT WIDTH HEIGHT
  local got
  got="$(identify -format '%m %w %h' "$1")"
  if [[ "$got" != "$2 $3 $4" ]]; then
    echo "make-artwork: $1 is '$got', expected '$2 $3 $4'" >&2
    failed=1
  fi
}
for entry in "${toolbar[@]}"; do
  read -r name w h <<<"$entry"
  expect "$out/toolbar/$name.jpg" JPEG "$w" "$h"
done
for name in "${help_pictures[@]}"; do
  expect "$out/help/$name.bmp" BMP3 "$help_size" "$help_size"
  # Bits per pixel sit at offset 28 of the BMP header.
  bits="$(od -An -tu2 -j28 -N2 "$out/help/$name.bmp" | tr -d ' ')"
  if [[ "$bits" != 24 ]]; then
    echo "make-artwork: $out/help/$name.bmp has $bits bits per pixel, expected 24" >&2
    failed=1
  fi
done
expect "$out/banners/webkitgtk.jpg" JPEG 221 22
expect "$out/banners/gtk.jpg" JPEG 148 22
expect "$out/nimbrel.png" PNG 128 128
expect "$out/nimbrel-48.png" PNG 48 48
if ((failed)); then
  exit 1
fi
echo "make-artwork: wrote $(find "$out" -type f | wc -l) files under ${out#"$root"/}"
