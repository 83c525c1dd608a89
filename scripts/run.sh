#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Vindle and starts the window. Run from anywhere: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<MSG
Vindle is built, but there is no display here to open its window on.
Run it on a desktop session, or check images from the command line instead:
    build/release/cli/vindle-check --help
MSG
    exit 1
fi
exec build/release/app/vindle
