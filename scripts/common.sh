# Shared by scripts/run and scripts/test: install what is missing, configure, build.
# Sourced, not run.

VORNAL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VORNAL_BUILD=${VORNAL_BUILD:-$VORNAL_ROOT/build}

# Everything the build, the game and the tests need, from Debian.
VORNAL_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libfontconfig-dev qt6-translations-l10n
    libgtest-dev libbenchmark-dev
    at-spi2-core python3-pyatspi dbus weston qt6-wayland
    fonts-dejavu-core fonts-liberation2
    xvfb xauth openbox xcompmgr trayer xdotool x11-utils x11-apps x11-xserver-utils imagemagick
    dpkg-dev desktop-file-utils appstream
    valgrind strace clang-tidy cppcheck
    orca
)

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
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    cmake -S "$VORNAL_ROOT" -B "$VORNAL_BUILD" -G Ninja "$@"
    cmake --build "$VORNAL_BUILD" --parallel "$jobs"
}
