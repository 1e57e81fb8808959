#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and starts the recorder (the demo source is used when no device is attached).
# "scripts/run.sh analyta" starts the analyser instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
program="${1:-rekorda}"
shift || true
case "$program" in
  rekorda) exec build/recorder/rekorda "$@" ;;
  analyta) exec build/analyser/analyta "$@" ;;
  *) echo "usage: scripts/run.sh [rekorda|analyta] [arguments]" >&2; exit 2 ;;
esac
