#!/usr/bin/env bash
# Installs the build tools and the outside programs the tests talk to, when
# they are missing: a real tosser (crashmail, crashwrite), uuencode/uudecode, uudeview, the
# archivers, zlib (its crc32 checks our TIC files), tmux and less for the viewer,
# clang with its sanitizer runtime for the fuzz targets. Runs without a
# terminal; "apt-get update" runs once, before the first install. A package
# still missing afterwards makes it fail, naming the packages: the tests that
# need them would otherwise skip (make test has them fail).
#
#   bash tests/setup-peers.sh          # everything make test needs
#   bash tests/setup-peers.sh build    # only what the build needs (make demo)
set -u

# The build: compiler, CMake, GoogleTest, zlib, ncursesw.
BUILD_PACKAGES=(cmake g++ libgtest-dev zlib1g-dev libncurses-dev)
PEER_PACKAGES=(
  crashmail sharutils uudeview
  zip unzip arj lhasa p7zip-full unrar-free
  tmux less python3
  clang libclang-rt-14-dev
)
if [ "${1:-}" = build ]; then
  PACKAGES=("${BUILD_PACKAGES[@]}")
  WHAT="build tools"
else
  PACKAGES=("${BUILD_PACKAGES[@]}" "${PEER_PACKAGES[@]}")
  WHAT="test peers"
fi

export DEBIAN_FRONTEND=noninteractive

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo -n"
  else
    echo "setup-peers: not root and no sudo; can't install" >&2
  fi
fi

fail() {
  echo "setup-peers: error: $WHAT still missing: $*" >&2
  exit 1
}

missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-peers: all $WHAT present"
  exit 0
fi
if ! command -v apt-get >/dev/null 2>&1; then
  echo "setup-peers: no apt-get to install them" >&2
  fail "${missing[@]}"
fi

echo "setup-peers: installing ${missing[*]}"
$SUDO apt-get update -qq </dev/null || echo "setup-peers: warning: apt-get update failed" >&2

for p in "${missing[@]}"; do
  if ! apt-cache show "$p" >/dev/null 2>&1; then
    echo "setup-peers: apt has no package $p" >&2
    continue
  fi
  if ! $SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "$p" </dev/null; then
    echo "setup-peers: could not install $p" >&2
  fi
done

still=()
for p in "${missing[@]}"; do
  installed "$p" || still+=("$p")
done
if [ ${#still[@]} -gt 0 ]; then
  fail "${still[@]}"
fi
echo "setup-peers: all $WHAT present"
