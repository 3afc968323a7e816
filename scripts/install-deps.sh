#!/usr/bin/env bash
# Installs every Debian package the project needs. Quick when all is present:
# apt-get update runs only when something is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config git
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql
    qt6-charts-dev qt6-svg-dev libgl-dev
    libzip-dev zip unzip libfreexl-dev libxlsxwriter-dev libgif-dev
    libhunspell-dev hunspell-en-gb libsodium-dev libjpeg-dev zlib1g-dev
    libxslt1-dev libxml2-dev libsqlite3-dev sqlite3 libpq-dev
    postgresql postgresql-contrib pgbouncer locales
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    fonts-liberation2 poppler-utils gettext-base clang-format
    libcups2-dev cups-daemon cups-client
    lintian desktop-file-utils xvfb xdotool x11-utils x11-apps netpbm
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# A fresh machine's automatic updates often hold the package lock at boot: wait for it instead of failing.
LOCK_WAIT=(-o DPkg::Lock::Timeout=600)
"${SUDO[@]}" apt-get "${LOCK_WAIT[@]}" update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${LOCK_WAIT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
