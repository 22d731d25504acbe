#!/usr/bin/env bash
# Installs the Debian packages the project needs; safe to run again (does nothing when all are there).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git binutils python3
  libncurses-dev            # terminal host (ncursesw; its archives are linked into the programs)
  libsdl2-dev               # window host
  libpng-dev zlib1g-dev     # .png snapshots; zlib for the gzip console fonts
  console-data console-setup-linux  # console fonts: the code page's 8x8 and 8x16 patterns
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev  # libFuzzer targets
  clang-format-14           # tools/format.sh: the layout check of ./test.sh
  tmux                      # end-to-end tests in a real terminal
  less time                 # benchmarks: less beside the reader, the peak memory of a command
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  "${cmd[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get update && sudo ${cmd[*]}" >&2
  exit 1
fi
