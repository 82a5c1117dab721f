# Shared by scripts/run and scripts/test: install what is missing, configure, build.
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
    orca pyflakes3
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

ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # Another apt or dpkg (an unattended upgrade, a second terminal) may hold
    # the lock for a while: wait for it rather than fail.
    local apt=(apt-get -o DPkg::Lock::Timeout=600)
    as_root "${apt[@]}" update -qq
    as_root env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

configure_tree() { # cmake options...
    cmake -S "$VORNAL_ROOT" -B "$VORNAL_BUILD" -G Ninja "$@"
}

build_tree() { # [targets...]; without any, everything
    local jobs targets=()
    jobs=$(nproc 2>/dev/null || echo 2)
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$VORNAL_BUILD" --parallel "$jobs" "${targets[@]}"
}

configure_and_build() { # cmake options...
    configure_tree "$@"
    build_tree
}
