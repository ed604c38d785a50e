#!/usr/bin/env bash
# Builds KORIVANO and starts it (under Xvfb when no display is available).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
# The initial passwords of the two accounts are supplied once, as salted hashes.
config="${XDG_CONFIG_HOME:-$HOME/.config}/KORIVANO/KORIVANO/initial-accounts.json"
if [ ! -f "$config" ]; then
  "$root/build/korivano-setup"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$root/build/korivano"
fi
exec "$root/build/korivano"
