#!/usr/bin/env bash
# Regenerates every picture under resources/artwork/ and resources/icons/ from the drawings in
# scripts/artwork/draw.py.
# The results are committed, so an ordinary build never runs this; run it after changing a
# drawing, then look at the pictures and commit them.
#
# Needs python3, rsvg-convert (librsvg2-bin), ImageMagick and the DejaVu fonts; as root it
# installs whichever of them is missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
draw="$root/scripts/artwork/draw.py"
out="$root/resources/artwork"
icons="$root/resources/icons/hicolor"
app_id=org.nimbrel.Browser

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

# render NAME WIDTH HEIGHT [ZOOM] -> $work/NAME-WxH.png, or NAME-WxH@2x.png at zoom 2 (with
# alpha). At zoom 2 the same drawing is rendered at twice the pixels, for screens that show two
# pixels to a point: the picture's size in points stays WIDTH x HEIGHT.
render() {
  local zoom="${4:-1}" svg="$work/$1-$2x$3.svg" suffix=""
  ((zoom == 1)) || suffix="@${zoom}x"
  python3 "$draw" "$1" "$2" "$3" >"$svg"
  rsvg-convert --zoom "$zoom" "$svg" -o "${svg%.svg}$suffix.png"
}

# to_jpeg PNG JPEG QUALITY. JPEG has no alpha: lay the drawing on white. Full-resolution
# chroma keeps thin coloured lines sharp; -strip drops metadata so reruns give identical files.
to_jpeg() {
  convert "$1" -background white -alpha remove -alpha off -strip \
    -sampling-factor 1x1 -quality "$3" "$2"
}

# to_png PNG OUT: the drawing with its transparent ground kept, so that it sits on whatever the
# strip's colour is; -strip and no time chunks so reruns give identical files.
to_png() {
  convert "$1" -strip -define png:exclude-chunks=date,time "PNG32:$2"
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

# Every picture at one and at two pixels to a point: NAME.ext and NAME@2x.ext.
for zoom in 1 2; do
  suffix=""
  ((zoom == 1)) || suffix="@${zoom}x"
  for entry in "${toolbar[@]}"; do
    read -r name w h <<<"$entry"
    render "$name" "$w" "$h" "$zoom"
    to_png "$work/$name-${w}x$h$suffix.png" "$out/toolbar/$name$suffix.png"
  done

  for name in "${help_pictures[@]}"; do
    render "$name" "$help_size" "$help_size" "$zoom"
    to_bmp "$work/$name-${help_size}x$help_size$suffix.png" "$out/help/$name$suffix.bmp"
  done

  # Small text shows JPEG ringing at lower qualities.
  render banner-webkitgtk 221 22 "$zoom"
  to_jpeg "$work/banner-webkitgtk-221x22$suffix.png" "$out/banners/webkitgtk$suffix.jpg" 100
  render banner-gtk 148 22 "$zoom"
  to_jpeg "$work/banner-gtk-148x22$suffix.png" "$out/banners/gtk$suffix.jpg" 100
done

# The application icon, in the icon theme's layout under its application id. It keeps its
# transparency: rsvg-convert writes the PNGs directly.
icon_sizes=(16 24 32 48 64 128 256)
mkdir -p "$icons/scalable/apps"
python3 "$draw" nimbrel 128 128 >"$icons/scalable/apps/$app_id.svg"
for size in "${icon_sizes[@]}"; do
  mkdir -p "$icons/${size}x$size/apps"
  rsvg-convert "$icons/scalable/apps/$app_id.svg" -w "$size" -h "$size" \
    -o "$icons/${size}x$size/apps/$app_id.png"
done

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
for zoom in 1 2; do
  suffix=""
  ((zoom == 1)) || suffix="@${zoom}x"
  for entry in "${toolbar[@]}"; do
    read -r name w h <<<"$entry"
    expect "$out/toolbar/$name$suffix.png" PNG $((w * zoom)) $((h * zoom))
    # The ground stays transparent: the top left corner shows the strip.
    alpha="$(convert "$out/toolbar/$name$suffix.png" -format '%[fx:p{0,0}.a]' info:)"
    if [[ "$alpha" != 0 ]]; then
      echo "make-artwork: $out/toolbar/$name$suffix.png has a ground (alpha $alpha)" >&2
      failed=1
    fi
  done
  for name in "${help_pictures[@]}"; do
    bmp="$out/help/$name$suffix.bmp"
    expect "$bmp" BMP3 $((help_size * zoom)) $((help_size * zoom))
    # Bits per pixel sit at offset 28 of the BMP header.
    bits="$(od -An -tu2 -j28 -N2 "$bmp" | tr -d ' ')"
    if [[ "$bits" != 24 ]]; then
      echo "make-artwork: $bmp has $bits bits per pixel, expected 24" >&2
      failed=1
    fi
  done
  expect "$out/banners/webkitgtk$suffix.jpg" JPEG $((221 * zoom)) $((22 * zoom))
  expect "$out/banners/gtk$suffix.jpg" JPEG $((148 * zoom)) $((22 * zoom))
done
for size in "${icon_sizes[@]}"; do
  expect "$icons/${size}x$size/apps/$app_id.png" PNG "$size" "$size"
done
if ((failed)); then
  exit 1
fi
echo "make-artwork: wrote $(find "$out" "$icons" -type f | wc -l) files under resources/"
