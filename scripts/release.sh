#!/usr/bin/env bash
# scripts/release.sh VERSION: builds the release, packages it and signs it.
#
# Writes to $RELEASE_OUT (default dist/release/VERSION):
#   veltrane-chess-coach_VERSION_<arch>.deb            the Debian package
#   veltrane-chess-coach-VERSION-linux-<arch>          the program file itself
#   <each of the two>.minisig                          minisign signatures
#   latest.json                                        the updater's manifest
# Copy the folder's files to the download site (the local service serves a
# folder with --downloads DIR) to publish the release.
#
# Environment:
#   MINISIGN_SECRET_KEY       the maker's minisign secret key: the text of the
#                             key file (as CI secrets hold it), or
#   MINISIGN_SECRET_KEY_FILE  the file holding it; one of the two is required.
#                             Its public key is built into the program
#   MINISIGN_PASSWORD         the key's password, if it has one
#   DOWNLOAD_BASE_URL         where the files will be served
#                             (default http://127.0.0.1:8787/downloads)
#   RELEASE_NOTES             the manifest's notes
#   MINIMUM_VERSION           optional: lowest version the service keeps accepting
#   CMAKE_FLAGS               other build settings, e.g. -DAPI_BASE=…
set -euo pipefail
cd "$(dirname "$0")/.."

version=${1:-}
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "usage: scripts/release.sh MAJOR.MINOR.PATCH" >&2; exit 2; }
project=$(sed -nE 's/^project\(veltrane-chess-coach VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ "$project" = "$version" ] || { echo "release: CMakeLists.txt says version $project; set it to $version first" >&2; exit 2; }
if [ -n "${MINIMUM_VERSION:-}" ] && ! [[ "$MINIMUM_VERSION" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "release: MINIMUM_VERSION must look like 1.2.3" >&2; exit 2
fi
base=${DOWNLOAD_BASE_URL:-http://127.0.0.1:8787/downloads}
out=${RELEASE_OUT:-dist/release/$version}
work=$(mktemp -d -t vcc-release.XXXXXX)
trap 'rm -rf "$work"' EXIT

if [ -n "${MINISIGN_SECRET_KEY:-}" ]; then
  key=$work/minisign.key
  (umask 077 && printf '%s\n' "$MINISIGN_SECRET_KEY" >"$key")
else
  key=${MINISIGN_SECRET_KEY_FILE:-}
fi
[ -n "$key" ] && [ -r "$key" ] || {
  echo "release: set MINISIGN_SECRET_KEY to the minisign secret key, or MINISIGN_SECRET_KEY_FILE to its file" >&2; exit 2
}

minisign_with_password() {
  if [ -n "${MINISIGN_PASSWORD:-}" ]; then printf '%s\n' "$MINISIGN_PASSWORD" | minisign "$@"; else minisign "$@" </dev/null; fi
}

# The public key that verifies this key's signatures is the one the program trusts.
minisign_with_password -R -s "$key" -p "$work/minisign.pub" >/dev/null
public_key=$(base64 -w0 "$work/minisign.pub")

make package RELEASE_DIR=build-release CMAKE_FLAGS="${CMAKE_FLAGS:-} -DUPDATE_PUBLIC_KEY=$public_key"

arch=$(uname -m)
deb_arch=$(dpkg --print-architecture)
mkdir -p "$out"
deb=veltrane-chess-coach_${version}_${deb_arch}.deb
program=veltrane-chess-coach-${version}-linux-${arch}
cp "build-release/$deb" "$out/$deb"
strip -o "$out/$program" build-release/veltrane-chess-coach
chmod 755 "$out/$program"
# The program tells its version by a stamp in its data; a stale build would not match.
grep -qaF "veltrane-chess-coach version $version" "$out/$program" ||
  { echo "release: the built program does not carry version $version" >&2; exit 1; }

# The trusted comment names the version: the updater refuses a signature
# whose comment names another one.
for file in "$deb" "$program"; do
  minisign_with_password -S -s "$key" -m "$out/$file" -x "$out/$file.minisig" \
    -t "version:$version file:$file" >/dev/null
done

VERSION=$version BASE=$base ARCH=$arch DEB=$deb PROGRAM=$program OUT=$out \
  NOTES=${RELEASE_NOTES:-} MINIMUM=${MINIMUM_VERSION:-} node -e '
  const { readFileSync, writeFileSync } = require("fs");
  const e = process.env;
  const entry = (file) => ({
    url: `${e.BASE}/${file}`,
    signature: readFileSync(`${e.OUT}/${file}.minisig`).toString("base64"),
  });
  const manifest = {
    version: e.VERSION,
    notes: e.NOTES,
    pub_date: new Date().toISOString(),
    platforms: { [`linux-${e.ARCH}`]: entry(e.PROGRAM), [`linux-${e.ARCH}-deb`]: entry(e.DEB) },
    ...(e.MINIMUM ? { minimum_version: e.MINIMUM } : {}),
  };
  writeFileSync(`${e.OUT}/latest.json`, JSON.stringify(manifest, null, 2) + "\n");'
echo "release: $out"
ls -l "$out"
