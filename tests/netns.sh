#!/usr/bin/env bash
# Runs a test in a network namespace of its own, so that each test has its own
# 127.0.0.1:9100 and parallel tests never meet (nor touch any real printer).
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
    exec unshare -n sh -c 'ip link set lo up && exec "$@"' netns "$@"
fi
exec unshare -rn sh -c 'ip link set lo up && exec "$@"' netns "$@"
