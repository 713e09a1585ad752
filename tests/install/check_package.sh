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
  ./usr/share/icons/hicolor/256x256/apps/org.nimbrel.Browser.png; do
  grep -qxF "$expected" <<<"$names" || fail "the package lacks $expected"
done
grep -q '^l.* \./usr/bin/nimbrel -> \.\./lib/nimbrel/nimbrel$' "$out/contents" ||
  fail "usr/bin/nimbrel is not a link to ../lib/nimbrel/nimbrel"
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$names" || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"

dpkg-deb -x "$deb" "$out/root"
[[ $("$out/root/usr/bin/nimbrel" --version) == "nimbrel $version" ]] ||
  fail "the packaged nimbrel --version does not run"

((failed == 0)) && echo "package: ok"
exit $failed
