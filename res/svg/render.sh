#!/usr/bin/env bash
# Renders the button images of res/ from these drawings (needs rsvg-convert, Debian librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for f in *.svg; do rsvg-convert -w 64 -h 64 "$f" -o "../${f%.svg}.png"; done
