#!/usr/bin/env bash
# Builds KORIVANO and starts it (under Xvfb when no display is available).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$root/build/korivano"
fi
exec "$root/build/korivano"
