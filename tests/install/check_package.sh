#!/usr/bin/env bash
# Builds the Debian package with CPack, as the README says, into a temporary folder, and checks
# its name, its control fields and its contents: the installed layout under /usr, and nothing
# else. The executable taken out of the package runs.
# Usage: check_package.sh BUILD-FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/checks.sh"
out=$scratch

version=$("$build/nimbrel" --version)
version=${version#nimbrel }
arch=$(dpkg --print-architecture)
if ! (cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  fail "cpack failed"
  exit 1
fi
deb=$out/nimbrel_${version}_$arch.deb
[[ -f $deb ]] || {
  fail "no $(basename "$deb"); made: $(ls "$out")"
  exit 1
}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == nimbrel ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Section) == web ]] || fail "Section is '$(field Section)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
# What video, audio and spell checking need beyond WebKit's own dependencies.
for recommended in gstreamer1.0-plugins-bad gstreamer1.0-libav hunspell-en-us fonts-liberation2; do
  [[ ", $(field Recommends), " == *", $recommended, "* ]] ||
    fail "Recommends lacks $recommended: $(field Recommends)"
done
# Computed from the executable's libraries.
for library in libwebkit2gtk-4.1-0 libgtkmm-3.0-1v5 libc6; do
  [[ $(field Depends) == *"$library "* ]] || fail "Depends lacks $library: $(field Depends)"
done

echo "contents of $(basename "$deb"):"
dpkg-deb -c "$deb" | tee "$out/contents"
names=$(awk '{ print $6 }' "$out/contents")
for expected in ./usr/lib/nimbrel/nimbrel ./usr/bin/nimbrel \
  ./usr/share/applications/org.nimbrel.Browser.desktop \
  ./usr/share/metainfo/org.nimbrel.Browser.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.nimbrel.Browser.svg \
  ./usr/share/icons/hicolor/256x256/apps/org.nimbrel.Browser.png \
  ./usr/share/doc/nimbrel/copyright ./usr/share/doc/nimbrel/changelog.gz; do
  grep -qxF "$expected" <<<"$names" || fail "the package lacks $expected"
done
grep -q '^l.* \./usr/bin/nimbrel -> \.\./lib/nimbrel/nimbrel$' "$out/contents" ||
  fail "usr/bin/nimbrel is not a link to ../lib/nimbrel/nimbrel"
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$names" || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"

dpkg-deb -x "$deb" "$out/root"
[[ $("$out/root/usr/bin/nimbrel" --version) == "nimbrel $version" ]] ||
  fail "the packaged nimbrel --version does not run"
file -b "$out/root/usr/lib/nimbrel/nimbrel" | grep -q ', stripped$' ||
  fail "the packaged executable is not stripped: $(file -b "$out/root/usr/lib/nimbrel/nimbrel")"

# The documentation as Debian keeps it: a machine-readable copyright file, and the changelog,
# compressed, whose newest entry is this version.
doc=$out/root/usr/share/doc/nimbrel
head -n1 "$doc/copyright" |
  grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
gunzip -c "$doc/changelog.gz" >"$out/changelog" || fail "changelog.gz does not unpack"
newest=$(dpkg-parsechangelog -l "$out/changelog" -S Version 2>&1) ||
  fail "changelog.gz does not read as a Debian changelog: $newest"
[[ $newest == "$version" ]] || fail "the changelog's newest entry is $newest, not $version"

# Lintian's errors fail the package; its warnings are shown. It exits 1 for errors found and
# otherwise above 0 only when it could not check.
status=0
lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || status=$?
cat "$out/lintian.log"
errors=$(grep '^E: ' "$out/lintian.log" || true)
[[ -z $errors ]] || fail "lintian reports errors: $errors"
((status == 0 || (status == 1 && -n $errors))) || fail "lintian could not check (status $status)"

((failed == 0)) && echo "package: ok"
exit $failed
