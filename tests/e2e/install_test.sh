#!/bin/bash
# The installed program: `cmake --install` into a temporary root (DESTDIR), then the installed binary run
# headless from another directory finds its files under ../share/kv520, seeds the program directory with
# them and shows the help on F1. The manual page and the desktop entry are checked with their tools when
# those are present.
# usage: install_test.sh BUILD_DIR
set -eu
build=$1
root=$(mktemp -d /tmp/kv520-install-XXXXXX)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root/install.log"
standard="GENLIVE GENHOLD GENSPEC GENVOLT GENTRANS MAINS50 AUDIO20K SLOWREC"
for f in usr/bin/kv520 usr/share/kv520/KV520ENG.INF usr/share/kv520/KV520ENG.HLP usr/share/kv520/KV520.DOC \
         usr/share/kv520/KV520.FNT usr/share/man/man1/kv520.1.gz usr/share/applications/kv520.desktop \
         usr/share/icons/hicolor/scalable/apps/kv520.svg usr/share/doc/kv520/README.md \
         usr/share/doc/kv520/copyright usr/share/doc/kv520/changelog.gz; do
    [ -s "$root/$f" ] || fail "$f is not installed"
done
for size in 16 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x$size/apps/kv520.png"
    file "$icon" | grep -q "PNG image data, $size x $size," || fail "no $size px icon: $(file "$icon")"
done
for name in $standard; do
    [ "$(stat -c %s "$root/usr/share/kv520/$name.SET")" = 6000 ] || fail "$name.SET is not a settings file"
done

# The version printed is the build's; the usage names the exit statuses the manual page documents.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$("$root/usr/bin/kv520" --version)" = "kv520 $version" ] || fail "--version does not print $version"
for opt in $("$root/usr/bin/kv520" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
    zcat "$root/usr/share/man/man1/kv520.1.gz" | grep -q -- "${opt//-/\\\\-}" || fail "the manual page lacks $opt"
done
zcat "$root/usr/share/man/man1/kv520.1.gz" | head -1 | grep -qF "\"kv520 $version\"" || fail "the manual page does not name $version"
zcat "$root/usr/share/doc/kv520/changelog.gz" | head -1 | grep -qF "kv520 ($version)" || fail "the changelog does not name $version"

# Run from an unrelated directory, with the build tree out of reach of the lookup.
mkdir -p "$root/elsewhere"
cd "$root/elsewhere"
printf 'wait 2 s\nkey f1\nwait 100 ms\nquit\n' > script.txt
status=0
env -u KV520_ASSETS KV520_HOME="$root/home" "$root/usr/bin/kv520" --headless --script script.txt \
    --instrument none --text-log text.log 2>err.txt || status=$?
[ $status -eq 0 ] || fail "the installed program ended with status $status: $(cat err.txt)"
[ ! -s err.txt ] || fail "the installed program complained: $(cat err.txt)"
cmp -s "$root/home/C/KV520/KV520ENG.HLP" "$root/usr/share/kv520/KV520ENG.HLP" || fail "help not seeded"
cmp -s "$root/home/C/KV520/KV520.FNT" "$root/usr/share/kv520/KV520.FNT" || fail "print font not seeded"
for name in $standard; do
    cmp -s "$root/home/C/KV520/$name.SET" "$root/usr/share/kv520/$name.SET" || fail "$name.SET not seeded"
done
grep -q ' LIVE / FREEZE$' text.log || fail "F1 did not show the help: $(tail -5 text.log)"

# Without its files (moved away), the program says where it looked and the help is missing.
mv "$root/usr/share/kv520" "$root/usr/share/kv520.away"
status=0
env -u KV520_ASSETS KV520_HOME="$root/home2" "$root/usr/bin/kv520" --headless --script script.txt \
    --instrument none 2>err.txt >/dev/null || status=$?
grep -q "no asset directory $root/usr/share/kv520" err.txt || fail "no word of the missing files: $(cat err.txt)"
[ ! -e "$root/home2/C/KV520/KV520ENG.HLP" ] || fail "help seeded from nowhere"
# KV520_ASSETS points it at them wherever they are.
KV520_ASSETS="$root/usr/share/kv520.away" KV520_HOME="$root/home3" "$root/usr/bin/kv520" --headless \
    --script script.txt --instrument none >/dev/null
cmp -s "$root/home3/C/KV520/KV520ENG.HLP" "$root/usr/share/kv520.away/KV520ENG.HLP" || fail "KV520_ASSETS not used"

if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/kv520.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page warnings: $warnings"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/kv520.desktop" || fail "desktop entry not valid"
fi
echo "installed program ran from $root/elsewhere"
