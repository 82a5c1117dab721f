# Shared by the scripts beside it (run, test, lint, bench, screenshots): the
# Debian packages each needs, installing what is missing, configuring a build
# tree from its preset, building.
# Sourced, not run.

VORNAL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VORNAL_BUILD=${VORNAL_BUILD:-$VORNAL_ROOT/build}

# What the scripts install, from Debian, in three lists:
# - building and running the game (scripts/run installs only these when
#   there is a display);
# - the private virtual desktop of scripts/desktop-session (scripts/run adds
#   these when there is none);
# - everything else the tests, the static analysis and the benchmarks use.
#   New test tools go at the end of VORNAL_TEST_PACKAGES.
VORNAL_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libfontconfig-dev
    qt6-translations-l10n fonts-dejavu-core fonts-liberation2
)
# In a Wayland session scripts/run adds Qt's plugin for it: the game runs there natively.
VORNAL_WAYLAND_PACKAGES=(qt6-wayland)
VORNAL_DESKTOP_PACKAGES=(
    xvfb xauth openbox xcompmgr trayer xdotool x11-utils imagemagick python3-xlib
)
VORNAL_TEST_PACKAGES=(
    libgtest-dev libbenchmark-dev
    at-spi2-core python3-pyatspi dbus weston qt6-wayland
    x11-apps x11-xserver-utils
    file dpkg-dev desktop-file-utils appstream
    valgrind strace clang-format clang-tidy cppcheck
    haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils python3-dbus
    orca pyflakes3 lintian
    xfwm4 xfce4-panel metacity kwin-x11 icewm fluxbox i3-wm i3status tint2 picom
    xsettingsd build-essential debhelper devscripts
)
VORNAL_PACKAGES=("${VORNAL_BUILD_PACKAGES[@]}" "${VORNAL_DESKTOP_PACKAGES[@]}" "${VORNAL_TEST_PACKAGES[@]}")

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "error: need root (or sudo) to run: $*" >&2
        return 1
    fi
}

# Each step prints one line: what it does, then how it ended. What the
# package manager and CMake print goes to a log whose path is given, and is
# shown whole only when the step fails.

# A step's log, shown whole, and the step said to have failed.
show_failed_log() { # what log
    echo "failed"
    echo "----- $2 -----" >&2
    cat "$2" >&2
    echo "----- $1 failed; the log above is $2 -----" >&2
}

ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local log start=$SECONDS total
    log=$(mktemp --suffix=.log "${TMPDIR:-/tmp}/vornal-packages.XXXXXX")
    printf 'Installing %d Debian packages: %s (log: %s) ... ' "${#missing[@]}" "${missing[*]}" "$log"
    # Another apt or dpkg (an unattended upgrade, a second terminal) may hold
    # the lock for a while: wait for it rather than fail.
    local apt=(apt-get -o DPkg::Lock::Timeout=600)
    if ! as_root "${apt[@]}" update >>"$log" 2>&1; then
        show_failed_log "apt-get update" "$log"
        return 1
    fi
    # How many that makes with what they need, so the wait has a size.
    total=$("${apt[@]}" install -s --no-install-recommends "${missing[@]}" 2>>"$log" | grep -c '^Inst ' || true)
    printf '%s with their dependencies ... ' "$total"
    if ! as_root env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends \
        "${missing[@]}" >>"$log" 2>&1; then
        show_failed_log "apt-get install" "$log"
        return 1
    fi
    echo "done in $((SECONDS - start)) s"
}

# Each tree's options are declared once, as a preset in CMakePresets.json;
# the tree itself may sit elsewhere ($VORNAL_BUILD), so -B overrides the
# preset's directory.
configure_tree() { # preset [more cmake options...]
    mkdir -p "$VORNAL_BUILD"
    local log=$VORNAL_BUILD/configure.log preset=$1
    shift
    printf 'Configuring %s (log: %s) ... ' "$VORNAL_BUILD" "$log"
    if ! cmake -S "$VORNAL_ROOT" --preset "$preset" -B "$VORNAL_BUILD" "$@" >"$log" 2>&1; then
        show_failed_log "cmake" "$log"
        return 1
    fi
    echo "done"
    # A warning is worth seeing even when the configure succeeds.
    grep -A 8 '^CMake Warning' "$log" >&2 || true
}

build_tree() { # [targets...]; without any, everything
    local jobs targets=()
    jobs=$(nproc 2>/dev/null || echo 2)
    [ $# -gt 0 ] && targets=(--target "$@")
    echo "Building ${*:-everything} in $VORNAL_BUILD with $jobs jobs"
    cmake --build "$VORNAL_BUILD" --parallel "$jobs" "${targets[@]}"
}

configure_and_build() { # preset [more cmake options...]
    configure_tree "$@"
    build_tree
}
