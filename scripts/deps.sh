#!/usr/bin/env bash
# Installs the Debian 12 packages Quorvane needs that are not installed yet.
#   scripts/deps.sh          to build and run the application (Qt, SQLite, and libpq found through
#                            pkg-config, for inventories kept on a PostgreSQL server, and libsodium
#                            for passwords protected with a passphrase)
#   scripts/deps.sh --package  also what making the Debian package needs
#   scripts/deps.sh --test-builds  also what scripts/test.sh's builds need (lld links them), and the
#                            format check of its house rules (clang-format)
#   scripts/deps.sh --tests  also what the tests need (the virtual X server, a real mouse, sqlite3,
#                            the accessibility bus and its Python reader, the checkers of the
#                            package and of what it installs, and the PostgreSQL server that
#                            scripts/test-server.sh starts a throwaway cluster of)
set -euo pipefail

packages=(build-essential cmake qt6-base-dev qt6-base-dev-tools libsqlite3-dev fonts-dejavu-core
          libpq-dev libsodium-dev pkg-config)
if [[ "${1:-}" == "--package" || "${1:-}" == "--test-builds" || "${1:-}" == "--tests" ]]; then
    packages+=(dpkg-dev file)
fi
if [[ "${1:-}" == "--test-builds" || "${1:-}" == "--tests" ]]; then
    packages+=(lld clang-format)
fi
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(xvfb xauth xdotool x11-utils imagemagick sqlite3 openbox poppler-utils desktop-file-utils appstream
               lintian at-spi2-core dbus-daemon python3-pyatspi postgresql)
fi

missing=()
for package in "${packages[@]}"; do
    if [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]]; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
