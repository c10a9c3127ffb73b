#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run, test and benchmark.
# Idempotent: prints nothing and changes nothing when all packages are already there.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev
    libgl-dev libxkbcommon-dev qt6-qpa-plugins
    libssh-dev libvterm-dev qtkeychain-qt6-dev libsodium-dev libsqlite3-dev
    libboost-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev openssl
    openssh-server openssh-client sshpass libpam-oath
    xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
    wrk nginx-light hyperfine time procps curl
    postgresql libpq-dev
    clang libclang-rt-14-dev libfuzzer-14-dev clang-format-14
    valgrind heaptrack linux-perf xterm x11-utils imagemagick
    vim-nox mc htop
    dpkg-dev desktop-file-utils appstream lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
