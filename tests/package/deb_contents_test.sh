#!/usr/bin/env bash
# What the Debian package holds and what it depends on: exactly the app's
# files under /usr (the binary, its game view module, WebKit's web process
# module, the game page, the desktop entry, the icon, the metainfo, the manual
# page, the copyright, changelog and lintian overrides); no maintainer script
# that refreshes a cache by hand; and as dependencies exactly the packages of
# the libraries the binary and the modules link to, and the SVG loader.
#
#   deb_contents_test.sh DEB SOURCE_DIR
set -euo pipefail
deb=$1
source=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/tembrix-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT

field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^project(tembrix VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")
[ "$(field Package)" = tembrix ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), the project is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
[ "$(basename "$deb")" = "tembrix_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $deb"

# The files, and nothing else: every regular file or link the package holds.
module=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tembrix/libtembrix-game-view.so
web_process_module=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tembrix/web-process/libtembrix-free-memory.so
expected=(
  /usr/bin/tembrix
  "$module"
  "$web_process_module"
  /usr/share/applications/tembrix.desktop
  /usr/share/metainfo/app.tembrix.Tembrix.metainfo.xml
  /usr/share/man/man1/tembrix.1.gz
  /usr/share/doc/tembrix/copyright
  /usr/share/doc/tembrix/changelog.gz
  /usr/share/lintian/overrides/tembrix
)
while IFS= read -r file; do
  expected+=("/usr/share/tembrix/resources/${file#./}")
done < <(cd "$source/resources" && find . -type f)
# The icon at every size it is drawn at, in the desktop's icon theme.
while IFS= read -r file; do
  expected+=("/usr/share/icons/hicolor/${file#./}")
done < <(cd "$source/resources/icons/hicolor" && find . -type f ! -name index.theme)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort >"$work/held"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/held" >&2 || fail "the package holds other files than expected (- missing, + extra)"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep . && fail "files not owned by root"

# Caches are the triggers' job: no maintainer script of ours touches them.
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] ||
    ! grep -E 'update-desktop-database|update-mime-database|gtk-update-icon-cache' "$work/control/$script" ||
    fail "$script refreshes a cache by hand"
done

dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/tembrix.desktop"
grep -qx 'Exec=/usr/bin/tembrix %u' "$entry" || fail "desktop entry: $(grep ^Exec= "$entry")"
grep -qx 'MimeType=x-scheme-handler/tembrix;' "$entry" || fail "the desktop entry does not claim tembrix: URLs"
desktop-file-validate "$entry" || fail "desktop entry"
metainfo="$work/root/usr/share/metainfo/app.tembrix.Tembrix.metainfo.xml"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo without the MIT project license"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo"
grep -q 'Permission is hereby granted, free of charge' "$work/root/usr/share/doc/tembrix/copyright" ||
  fail "the copyright file lacks the license text"

# Dependencies: exactly the packages of the libraries the binary and the
# modules need, as shlibdeps finds them (a hand-kept list would drift).
depends=$(field Depends)
printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | sort -u >"$work/depends"
ownerOf() {  # the package that ships a library, by its own path or the one it links to
  local owner candidate
  for candidate in "$1" "$(readlink -f "$1")"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | awk -F: 'NR == 1 { print $1 }') || true
    [ -n "$owner" ] && { echo "$owner"; return 0; }
  done
  return 1
}
mapfile -t needed < <(readelf -d "$work/root/usr/bin/tembrix" "$work/root$module" "$work/root$web_process_module" |
  sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
[ ${#needed[@]} -gt 0 ] || fail "no NEEDED entries in the binary"
readelf -d "$work/root/usr/bin/tembrix" | grep -q 'NEEDED.*libwebkit2gtk' &&
  fail "the binary links WebKit itself; only the module should"
for lib in "${needed[@]}"; do
  path=$(ldconfig -p | awk -v lib="$lib" '$1 == lib && !path { path = $NF } END { print path }')
  [ -n "$path" ] || fail "$lib is not on this machine"
  ownerOf "$path" || fail "no package ships $path"
done | sort -u >"$work/owners"
# Beside the libraries: gdk-pixbuf's SVG loader, which no library links to,
# draws the scalable icon for the XEmbed tray and the window.
printf 'librsvg2-common\n' | sort -u - "$work/owners" -o "$work/owners"
diff -u "$work/owners" "$work/depends" >&2 ||
  fail "Depends is not the set of packages of the binary's and module's libraries (- missing, + extra): $depends"
grep -q '(>= ' <<<"$depends" || fail "no versioned dependency: $depends"
[ "$(field Recommends)" = avahi-daemon ] || fail "Recommends: $(field Recommends)"
echo "the package holds ${#expected[@]} files and depends on: $depends"
