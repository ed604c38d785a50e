#!/usr/bin/env bash
# Installs every Debian package that building, running and testing KORIVANO needs.
# Qt Charts needs the OpenGL development files, which its package does not pull in.
# The PostgreSQL server is there for the tests, which start throwaway clusters of their own.
# Safe to run again: packages already present are left alone.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git dpkg-dev file
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev nlohmann-json3-dev libhpdf-dev libquazip1-qt6-dev
  libpoppler-cpp-dev libxlsxwriter-dev libbenchmark-dev
  xvfb xauth poppler-utils fonts-dejavu-core locales
  cups libcups2-dev
  libpq-dev postgresql-15 postgresql-client-15
  libsodium-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The tests check that numbers are read and written the same under a French
# locale, as at a shop's counter; generate it once.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi
