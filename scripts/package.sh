#!/usr/bin/env bash
# Builds the Debian packages with debhelper (debian/) into build-deb/: the
# binary package, its debug symbols and the source package.
#   scripts/package.sh           build them (dpkg-buildpackage -us -uc)
#   scripts/package.sh --check   and look into them: their files and control
#                                data, lintian --pedantic, the hardening of the
#                                program, a second build elsewhere byte for byte
#                                the same, and the packaged program drawing the snow
#   scripts/package.sh --chroot  and install the package with apt into a fresh
#                                minimal Debian made by debootstrap, run it there,
#                                purge it, and check that nothing is left behind
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in "" | --check | --chroot) ;; *) echo "usage: scripts/package.sh [--check | --chroot]" >&2; exit 2 ;; esac
scripts/deps.sh package

fail() {
    echo "package: $*" >&2
    exit 1
}
dir=build-deb
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
jobs=${JOBS:-$(nproc)}
mkdir -p "$dir"

# The source tree as git knows it (with the files not yet added), or as it is
# when it is no git checkout, copied to $1/frima-VERSION and built there:
# dpkg-buildpackage writes its results beside the tree.
build_in() {
    local top=$1 tree=$1/frima-$version
    rm -rf "$top"
    mkdir -p "$tree"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -x -C "$tree"
    else
        tar --exclude='./build*' --exclude=./.git -cf - . | tar -x -C "$tree"
    fi
    (cd "$tree" && dpkg-buildpackage -us -uc -J"$jobs") >"$top.log" 2>&1 || { tail -n 40 "$top.log" >&2; fail "dpkg-buildpackage failed (see $top.log)"; }
}

echo "package: dpkg-buildpackage in $dir/src/"
build_in "$dir/src"
rm -f "$dir"/*.deb "$dir"/*.dsc "$dir"/*.tar.* "$dir"/*.buildinfo "$dir"/*.changes
mv "$dir"/src/frima*_"$version"* "$dir"/
deb=$dir/frima_${version}_$arch.deb
dbgsym=$dir/frima-dbgsym_${version}_$arch.deb
for f in "$deb" "$dbgsym" "$dir/frima_$version.dsc"; do [[ -f "$f" ]] || fail "$f was not built"; done
echo "package: $deb, $dbgsym and the source package $dir/frima_$version.dsc"
[[ -z "$mode" ]] && exit 0

# What the package holds, and that each file of the program is there.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/frima ./usr/share/frima/control.hlp ./usr/share/man/man6/frima.6.gz \
         ./usr/share/xscreensaver/config/frima.xml ./usr/share/applications/frima.desktop \
         ./usr/share/applications/screensavers/frima.desktop ./usr/share/metainfo/frima.metainfo.xml \
         ./usr/share/icons/hicolor/32x32/apps/frima.png ./usr/share/icons/hicolor/scalable/apps/frima.svg \
         ./usr/share/doc/frima/copyright ./usr/share/doc/frima/changelog.gz; do
    grep -qx -- "$f" <<<"$listing" || fail "$f is missing from the package"
done
# Every file the install rules install is in the package.
rm -rf "$dir/staged"
DESTDIR="$PWD/$dir/staged" cmake --install "$dir/src/frima-$version/obj-"* >/dev/null
(cd "$dir/staged" && find . -type f | sort) >"$dir/staged.txt"
while read -r f; do grep -qx -- "$f" <<<"$listing" || fail "installed $f is not in the package"; done <"$dir/staged.txt"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q libpng || fail "no dependency on libpng"
[[ $(dpkg-deb -f "$deb" Suggests) == xscreensaver ]] || fail "the package does not suggest xscreensaver"
grep -qx 'Exec=frima /c' "$dir/staged/usr/share/applications/frima.desktop" || fail "the desktop entry does not open the dialog"

echo "package: lintian --pedantic"
lintian_out=$(lintian --pedantic --info --display-experimental --tag-display-limit 0 "$dir/frima_${version}_$arch.changes" 2>&1 |
              grep -v '^running with root privileges' || true)
[[ -z "$lintian_out" ]] || { echo "$lintian_out" >&2; fail "lintian has something to say"; }
if command -v appstreamcli >/dev/null; then
    # The component's id is the desktop entry's name, not a reversed domain (a warning only).
    appstream_out=$(appstreamcli validate --no-net --no-color "$dir/staged/usr/share/metainfo/frima.metainfo.xml" 2>&1 || true)
    grep -q '^E:' <<<"$appstream_out" && { echo "$appstream_out" >&2; fail "the AppStream metadata is invalid"; }
fi

root="$dir/unpacked"
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
head -n 1 "$root/usr/share/doc/frima/copyright" | grep -q copyright-format/1.0 || fail "the copyright file is not DEP-5"
echo "package: hardening"
hardening=$(hardening-check "$root/usr/bin/frima" || true)
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
               "Read-only relocations" "Immediate binding"; do
    grep -q "$feature: yes" <<<"$hardening" || { echo "$hardening" >&2; fail "usr/bin/frima lacks: $feature"; }
done
readelf -S "$root/usr/bin/frima" | grep -q '\.comment' && fail "usr/bin/frima keeps a .comment section"
readelf -n "$root/usr/bin/frima" | grep -q 'Build ID' || fail "usr/bin/frima has no build id for its debug symbols"

echo "package: a second build in $dir/again/, compared byte for byte"
build_in "$dir/again"
for f in "$deb" "$dbgsym"; do
    cmp -s "$f" "$dir/again/$(basename "$f")" || fail "$(basename "$f") differs between two builds of one tree"
done

check_run() { # $1: how the program is run (a command prefix, may be empty); $2: the snapshot file as it sees it
    local out status=0
    out=$($1 /usr/bin/frima --version) || fail "frima --version failed"
    [[ "$out" == "frima $version" ]] || fail "frima --version gave '$out'"
    # The snow picture is the same, byte for byte, on every machine.
    $1 /usr/bin/frima --headless --clock 1 --for 40000 --snapshot "$2" --windir /tmp -- /s || status=$?
    ((status == 124)) || fail "the headless run ended with $status"
}
status=0
"$root/usr/bin/frima" --version | grep -qx "frima $version" || fail "the unpacked frima --version is wrong"
"$root/usr/bin/frima" --headless --clock 1 --for 40000 --snapshot "$dir/snow.png" --windir "$dir" -- /s || status=$?
((status == 124)) || fail "the unpacked program's headless run ended with $status"
cmp -s "$dir/snow.png" docs/pictures/saver-40s.png || fail "the unpacked program draws other snow"
echo "package: lintian --pedantic is silent, the program is hardened, two builds are identical," \
     "and the unpacked program draws the snow of docs/pictures/saver-40s.png"
[[ "$mode" == --check ]] && exit 0

# --chroot: a minimal Debian of this machine's release from its configured mirror.
chroot_dir=${FRIMA_CHROOT:-$dir/chroot}
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
         awk '/^URIs:/ || /^deb / { print $2 }' | grep -v security | head -n 1 || true)
[[ -n "$mirror" ]] || fail "no apt mirror configured"
if [[ ! -x "$chroot_dir/usr/bin/apt-get" ]]; then
    echo "package: making a minimal $suite in $chroot_dir (about a minute)"
    rm -rf "$chroot_dir"
    debootstrap --variant=minbase "$suite" "$chroot_dir" "$mirror" >"$dir/debootstrap.log" 2>&1 ||
        { tail -n 20 "$dir/debootstrap.log" >&2; fail "debootstrap failed"; }
fi
in_chroot() { chroot "$chroot_dir" "$@"; }
apt_in_chroot() { in_chroot env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
# Every file of the chroot but the package manager's own records, caches and logs.
chroot_files() {
    (cd "$chroot_dir" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./var/lib/dpkg -o -path ./var/lib/apt \
        -o -path ./var/cache -o -path ./var/log \) -prune -o -print | sort)
}
echo "package: installing it with apt in the chroot"
in_chroot dpkg -s frima >/dev/null 2>&1 && apt_in_chroot purge -y -qq frima >/dev/null
apt_in_chroot autoremove --purge -y -qq >/dev/null
chroot_files >"$dir/chroot-before.txt"
cp "$deb" "$chroot_dir/tmp/frima.deb"
apt_in_chroot update -qq >/dev/null
apt_in_chroot install -y -qq --no-install-recommends /tmp/frima.deb >"$dir/apt.log" 2>&1 ||
    { tail -n 20 "$dir/apt.log" >&2; fail "apt could not install the package"; }
check_run in_chroot /tmp/frima-package-snow.png
cmp -s "$chroot_dir/tmp/frima-package-snow.png" docs/pictures/saver-40s.png ||
    fail "the installed program draws other snow"
in_chroot test -f /usr/share/man/man6/frima.6.gz || fail "no manual page"
echo "package: purging it and the packages it brought"
apt_in_chroot purge -y -qq frima >>"$dir/apt.log" 2>&1 || fail "apt could not purge the package"
apt_in_chroot autoremove --purge -y -qq >>"$dir/apt.log" 2>&1 || fail "apt could not remove what the package brought"
chroot_files >"$dir/chroot-after.txt"
diff -u "$dir/chroot-before.txt" "$dir/chroot-after.txt" >&2 || fail "the purge left files behind (listed above)"
echo "package: installed in a fresh $suite; frima --version gives 'frima $version';" \
     "the headless snapshot equals docs/pictures/saver-40s.png; the purge left nothing behind"
