#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the apt-get line and fails.
# With --list it only prints the names of all of them, one line.
set -euo pipefail

packages=(cmake ninja-build g++ clang clang-format libncurses-dev nlohmann-json3-dev libgtest-dev libgmock-dev
          libbenchmark-dev tmux python3 ncurses-term scdoc mandoc librsvg2-bin
          cups libcups2-dev dpkg-dev fakeroot lintian bash-completion
          uuid-dev python3-vobject gramps khard csvkit libreoffice-calc-nogui libgedcom-perl
          libcairo2-dev libpango1.0-dev libxml2-dev fonts-dejavu-core poppler-utils glabels-data)
if [[ ${1:-} == --list ]]; then
  echo "${packages[*]}"
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
