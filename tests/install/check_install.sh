#!/usr/bin/env bash
# Installs the built browser into a temporary prefix and checks what a desktop finds there: the
# executable in its own folder with a link on the PATH, a desktop file and AppStream metadata
# that their validators pass, and the icon at every size.
# Usage: check_install.sh BUILD-FOLDER
set -euo pipefail
build=$1
. "$(dirname "$0")/checks.sh"
prefix=$scratch

cmake --install "$build" --prefix "$prefix" >/dev/null

exe=$prefix/lib/nimbrel/nimbrel
[[ -f $exe && -x $exe && ! -L $exe ]] || fail "no executable at lib/nimbrel/nimbrel"
[[ -L $prefix/bin/nimbrel && $(readlink "$prefix/bin/nimbrel") == ../lib/nimbrel/nimbrel ]] ||
  fail "bin/nimbrel is not a link to ../lib/nimbrel/nimbrel"
version=$("$prefix/bin/nimbrel" --version) || fail "bin/nimbrel --version failed"
[[ $version == "nimbrel "* ]] || fail "bin/nimbrel --version printed '$version'"

desktop=$prefix/share/applications/org.nimbrel.Browser.desktop
if [[ -f $desktop ]]; then
  # Quiet means no error, warning or hint.
  report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
  [[ -z $report ]] || fail "desktop-file-validate: $report"
  for line in 'Exec=nimbrel %U' 'Icon=org.nimbrel.Browser' 'Categories=Network;WebBrowser;' \
    'MimeType=text/html;application/xhtml+xml;x-scheme-handler/http;x-scheme-handler/https;'; do
    grep -qxF "$line" "$desktop" || fail "the desktop file has no line '$line'"
  done
  # The launcher's "New Window": a plain launch, which the running browser answers with a new
  # window (or which starts the browser); "New Private Window" the same with --private.
  grep -qxF 'Actions=new-window;new-private-window;' "$desktop" ||
    fail "the desktop file offers no new-window and new-private-window actions"
  for check in 'new-window|Name=New Window|Exec=nimbrel' \
    'new-private-window|Name=New Private Window|Exec=nimbrel --private'; do
    IFS='|' read -r id name exec <<<"$check"
    action=$(sed -n "/^\\[Desktop Action $id\\]\$/,/^\\[/p" "$desktop")
    for line in "$name" "$exec"; do
      grep -qxF "$line" <<<"$action" || fail "the $id action has no line '$line'"
    done
  done
else
  fail "no desktop file"
fi

metainfo=$prefix/share/metainfo/org.nimbrel.Browser.metainfo.xml
if [[ -f $metainfo ]]; then
  # --strict fails on anything above a pedantic hint: no error and no warning.
  appstreamcli validate --no-net --strict "$metainfo" >/dev/null 2>&1 ||
    fail "appstreamcli: $(appstreamcli validate --no-net --explain "$metainfo" 2>&1)"
  grep -q "<release version=\"${version#nimbrel }\"" "$metainfo" ||
    fail "the metainfo has no release for ${version#nimbrel }"
else
  fail "no metainfo file"
fi

icons=$prefix/share/icons/hicolor
head -c 200 "$icons/scalable/apps/org.nimbrel.Browser.svg" 2>/dev/null | grep -q '<svg' ||
  fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  png=$icons/${size}x$size/apps/org.nimbrel.Browser.png
  [[ -f $png ]] && file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "no ${size}x$size PNG icon"
done

# Everything installed is in the manifest, so that it can all be removed again.
installed=$(cd "$prefix" && find . ! -type d | sed "s|^\.|$prefix|" | sort)
listed=$(sort "$build/install_manifest.txt")
[[ $installed == "$listed" ]] ||
  fail "installed files and manifest differ: $(diff <(echo "$listed") <(echo "$installed"))"

((failed == 0)) && echo "install layout: ok"
exit $failed
