#!/bin/sh
# Checks the desktop integration and the Debian package built from one build tree.
# Usage: package-test.sh metadata|install|deb|startup|identity SOURCE_DIR BUILD_DIR
set -eu

mode=$1
src=$2
build=$3
app_id=org.vornal.Vornal

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need() {
    command -v "$1" >/dev/null 2>&1 || fail "$1 is missing; install the Debian package $2"
}

icon_sizes="16 24 32 48 64 128 256"

# Paths below the prefix that an installation must hold.
expected_files() {
    echo bin/vornal
    echo share/applications/$app_id.desktop
    echo share/metainfo/$app_id.metainfo.xml
    for size in $icon_sizes; do
        echo share/icons/hicolor/${size}x$size/apps/$app_id.png
    done
    echo share/icons/hicolor/scalable/apps/$app_id.svg
    echo share/doc/vornal/LICENSE
}

# Installs the build tree below $tmp/root with prefix /usr, as the package does.
install_tree() {
    DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
        { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
}

# Fails unless the PNG file is SIZE x SIZE, 8 bits per channel, RGBA.
check_png() {
    file=$1
    size=$2
    signature=$(od -An -tx1 -N8 "$file" | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
    # IHDR: width and height as 32-bit big-endian, then bit depth and colour type.
    set -- $(od -An -tu1 -j16 -N10 "$file")
    width=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
    height=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] ||
        fail "$file is ${width}x$height, expected ${size}x$size"
    [ "$9" -eq 8 ] && [ "${10}" -eq 6 ] ||
        fail "$file has bit depth $9 and colour type ${10}, expected 8-bit RGBA (6)"
}

desktop_key() {
    sed -n "s/^$1=//p" "$2" | head -n 1
}

case $mode in
metadata)
    need desktop-file-validate desktop-file-utils
    need appstreamcli appstream
    # Hints count too: a clean entry stays clean.
    out=$(desktop-file-validate "$src/data/$app_id.desktop" 2>&1) || true
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    # The metainfo the build configured from its template, as it is installed.
    metainfo=$build/data/$app_id.metainfo.xml
    [ -f "$metainfo" ] || fail "the build wrote no $metainfo"
    appstreamcli validate --no-net --strict "$metainfo" ||
        fail "appstreamcli rejects the metainfo"
    for size in $icon_sizes; do
        check_png "$src/data/icons/vornal-$size.png" "$size"
    done
    ;;

install)
    need appstreamcli appstream
    install_tree
    usr=$tmp/root/usr
    for path in $(expected_files); do
        [ -f "$usr/$path" ] || fail "not installed: /usr/$path"
    done
    [ -x "$usr/bin/vornal" ] || fail "/usr/bin/vornal is not executable"
    for size in $icon_sizes; do
        check_png "$usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" "$size"
    done
    # The entry must name what was installed, or menus show no icon or start nothing.
    desktop=$usr/share/applications/$app_id.desktop
    icon=$(desktop_key Icon "$desktop")
    [ -f "$usr/share/icons/hicolor/48x48/apps/$icon.png" ] ||
        fail "Icon=$icon has no installed 48x48 icon"
    exec_cmd=$(desktop_key Exec "$desktop" | cut -d ' ' -f 1)
    [ -x "$usr/bin/$exec_cmd" ] || fail "Exec=$exec_cmd is not an installed program"
    # The release the software centre shows is the program's version.
    grep -Eq '<release version="3\.0"' "$usr/share/metainfo/$app_id.metainfo.xml" ||
        fail "the installed metainfo does not release version 3.0"
    # Also finds the desktop entry the metainfo launches.
    appstreamcli validate-tree --no-net --strict "$tmp/root" ||
        fail "appstreamcli rejects the installed tree"
    ;;

deb)
    need cpack cmake
    need dpkg-deb dpkg
    need dpkg-shlibdeps dpkg-dev
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
        { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
    set -- "$tmp"/out/*.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "cpack did not write exactly one .deb"
    deb=$1
    dpkg-deb -I "$deb" >"$tmp/info"
    dpkg-deb -c "$deb" >"$tmp/contents"

    field() {
        dpkg-deb -f "$deb" "$1"
    }
    [ "$(field Package)" = vornal ] || fail "Package is '$(field Package)'"
    [ "$(field Version)" = 3.0 ] || fail "Version is '$(field Version)'"
    [ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
        fail "Architecture is '$(field Architecture)'"
    [ -n "$(field Maintainer)" ] || fail "no Maintainer"
    [ -n "$(field Homepage)" ] || fail "no Homepage"
    [ -n "$(field Description)" ] || fail "no Description"
    depends=$(field Depends)
    # Found by dpkg-shlibdeps from the binary, and the fonts named by hand.
    for pkg in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libc6 fonts-liberation2 fonts-dejavu-core; do
        echo "$depends" | tr ',' '\n' | grep -Eq "^ *$pkg( |\$)" ||
            fail "Depends lacks $pkg: $depends"
    done
    recommends=$(field Recommends)
    for pkg in qt6-translations-l10n xdg-utils; do
        echo "$recommends" | tr ',' '\n' | grep -Eq "^ *$pkg( |\$)" ||
            fail "Recommends lacks $pkg: $recommends"
    done

    for path in $(expected_files); do
        grep -Eq " \./usr/$path\$" "$tmp/contents" || fail ".deb lacks /usr/$path"
    done
    grep -Eq '^-rwxr-xr-x .* \./usr/bin/vornal$' "$tmp/contents" ||
        fail "/usr/bin/vornal in the .deb is not executable"
    if grep -q ' \./usr/local/' "$tmp/contents"; then
        fail ".deb installs below /usr/local"
    fi
    ;;

startup)
    install_tree
    # Keeps Qt from warning about a missing runtime directory in bare environments.
    mkdir -m 700 "$tmp/runtime"
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp/runtime" \
        "$tmp/root/usr/bin/vornal" </dev/null >"$tmp/stdout" 2>"$tmp/stderr" &
    pid=$!
    sleep 1
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        cat "$tmp/stderr" >&2
        fail "vornal exited on its own within a second, status $status"
    fi
    kill -TERM "$pid"
    # Wait at most five seconds for it to go.
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "vornal ignored SIGTERM"
    fi
    wait "$pid" || true
    if [ -s "$tmp/stderr" ]; then
        cat "$tmp/stderr" >&2
        fail "vornal wrote to stderr"
    fi
    ;;

identity)
    # One name for the program everywhere a desktop matches windows to its
    # entry: the entry's file name is the application id, which the icon,
    # the metainfo and the Wayland app id repeat, and StartupWMClass is the
    # class of every X11 window.
    need xprop x11-utils
    need xdotool xdotool
    install_tree
    usr=$tmp/root/usr
    desktop=$usr/share/applications/$app_id.desktop
    [ "$(desktop_key Icon "$desktop")" = $app_id ] || fail "Icon=$(desktop_key Icon "$desktop"), not $app_id"
    metainfo=$usr/share/metainfo/$app_id.metainfo.xml
    grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    [ -n "$(desktop_key StartupWMClass "$desktop")" ] || fail "the entry has no StartupWMClass"
    "$src/scripts/desktop-session" --wm -- "$0" identity-x11 "$src" "$build" "$desktop" "$usr/bin/vornal" ||
        fail "the X11 windows do not carry the entry's class"
    "$0" identity-wayland "$src" "$build" "$desktop" "$usr/bin/vornal"
    exit $?
    ;;

identity-x11 | identity-wayland)
    # Inside identity: the installed program against its installed entry.
    desktop=$4
    program=$5
    pid=""
    stop_program() {
        [ -n "$pid" ] || return 0
        kill -TERM "$pid" 2>/dev/null || true
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
    }
    trap 'stop_program; rm -rf "$tmp"' EXIT
    ;;

*)
    fail "unknown mode $mode"
    ;;
esac
case $mode in
identity-x11)
    class=$(desktop_key StartupWMClass "$desktop")
    "$program" </dev/null >"$tmp/stdout" 2>"$tmp/stderr" &
    pid=$!
    i=0 main=""
    while [ -z "$main" ] && [ $i -lt 100 ]; do
        main=$(xdotool search --onlyvisible --pid "$pid" --name '^Ворналь$' 2>/dev/null | head -n 1)
        [ -n "$main" ] || sleep 0.1
        i=$((i + 1))
    done
    [ -n "$main" ] || fail "the main window did not appear"
    # Every other window too: О программе from the menu (Alt, then Right to
    # its menu entry), and whatever Qt made besides.
    xdotool windowactivate --sync "$main" key --delay 60 alt Right Return 2>/dev/null
    i=0
    while [ -z "$(xdotool search --onlyvisible --pid "$pid" --name '^О программе$' 2>/dev/null)" ] && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    seen=0
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        value=$(xprop -id "$w" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = //p')
        [ -n "$value" ] || continue
        seen=$((seen + 1))
        # "instance", "class"
        [ "$value" = "\"vornal\", \"$class\"" ] ||
            fail "window $w has WM_CLASS $value; the entry says StartupWMClass=$class"
    done
    [ $seen -ge 2 ] || fail "only $seen windows with a WM_CLASS"
    stop_program
    [ -s "$tmp/stderr" ] && { cat "$tmp/stderr" >&2; fail "vornal wrote to stderr"; }
    echo "WM_CLASS of $seen windows: \"vornal\", \"$class\", as the entry says"
    ;;
identity-wayland)
    # libwayland shows every request the program sends; the app id is one.
    need weston weston
    runtime=$tmp/runtime
    mkdir -m 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=vornal-id --idle-time=0 --no-config \
        >"$tmp/weston.log" 2>&1 &
    weston=$!
    i=0
    while [ ! -S "$runtime/vornal-id" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    if [ ! -S "$runtime/vornal-id" ]; then
        kill "$weston" 2>/dev/null || true
        echo "SKIP: weston could not start here; the Wayland app id is unchecked"
        cat "$tmp/weston.log"
        exit 77
    fi
    env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=vornal-id QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
        "$program" </dev/null >/dev/null 2>"$tmp/protocol" &
    pid=$!
    i=0
    while ! grep -q 'set_app_id(' "$tmp/protocol" && [ $i -lt 100 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        i=$((i + 1))
    done
    stop_program
    kill "$weston" 2>/dev/null || true
    wait "$weston" 2>/dev/null || true
    ids=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\(.*\)").*/\1/p' "$tmp/protocol" | sort -u)
    [ -n "$ids" ] || fail "the program set no Wayland app id"
    [ "$ids" = "$(basename "$desktop" .desktop)" ] || fail "the Wayland app id is '$ids', the entry is $(basename "$desktop")"
    echo "Wayland app id: $ids"
    ;;
esac
echo "package $mode: ok"
