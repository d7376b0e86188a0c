#!/usr/bin/env bash
# Builds the installable packages into dist/:
#   Quorvan3-<version>.msi       for Windows (wixl), per-user, no administrator needed
#   quorvan3_<version>_amd64.deb for Debian and its derivatives (CPack)
# Both take their version from the project's VERSION in CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

mkdir -p dist

cmake --preset windows
cmake --build --preset windows --target msi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
cp "build/windows/Quorvan3-$version.msi" dist/

cmake --preset linux
cmake --build --preset linux --target quorvan3 icons deb_docs
# CPack builds the rest of the tree first, as installing does.
cpack --config build/linux/CPackConfig.cmake -B build/linux/cpack
cp "build/linux/cpack/quorvan3_${version}_amd64.deb" dist/

ls -l dist/
