#!/usr/bin/env bash
# Fails when the sources hold an import circle (type-only imports count too):
# dependencies point one way, from the screens down to the data.
set -euo pipefail
cd "$(dirname "$0")/.."

# The source folders checked; one more folder is one more word on this line.
FOLDERS=(frontend/src service/src)

exec frontend/node_modules/.bin/madge --circular --no-spinner --extensions ts,tsx "${FOLDERS[@]}"
