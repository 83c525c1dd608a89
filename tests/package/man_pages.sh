#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formats each manual page as man does and fails on any warning from the formatter (an unknown
# macro, a bad escape, a line that cannot be broken) or a placeholder the build left unfilled.
# Skipped (exit 77) when man is not installed.
# Usage: man_pages.sh PAGE...
set -euo pipefail

command -v man >/dev/null || exit 77
failed=0
for page in "$@"; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page:" >&2
        echo "$warnings" >&2
        failed=1
    fi
    if grep -n '@[A-Z_]*@' "$page" >&2; then
        echo "$page: a placeholder is left" >&2
        failed=1
    fi
done
exit "$failed"
