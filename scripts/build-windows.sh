#!/usr/bin/env bash
# Builds the Windows package here, on Debian 12, with Debian's packages alone:
# the cross toolchain (Qt for Windows from Debian's own qt6-base source, and
# libpq.dll from Debian's PostgreSQL source), built once into a cache folder
# outside the work tree and reused afterwards; then the program (and, with
# --tests, its tests) cross-built with MinGW-w64; then the package folder and
# the installer Quelmar2023-Setup.exe (NSIS).
#
#   scripts/build-windows.sh              toolchain (once), program, package
#   scripts/build-windows.sh --tests      the same, and the test programs
#   scripts/build-windows.sh --toolchain  the toolchain alone
#
# QUELMAR_WINDOWS_CACHE names the cache folder (default
# /var/cache/quelmar2023-windows). The first run builds Qt for about an hour
# on two cores, libpq for a few minutes; later runs say they reuse them.
# Output: build-windows/ (the cross build), build-windows/package/ (what the
# installer installs) and build-windows/Quelmar2023-Setup.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
# shellcheck source=scripts/windows-common.sh
. scripts/windows-common.sh

mode=all
with_tests=0
for arg in "$@"; do
  case "$arg" in
    --toolchain) mode=toolchain ;;
    --tests) with_tests=1 ;;
    *) echo "usage: scripts/build-windows.sh [--toolchain] [--tests]" >&2; exit 2 ;;
  esac
done

jobs="$(nproc)"
mkdir -p "$cache/logs" || { echo "build-windows: error: cannot make the cache folder $cache" >&2; exit 1; }

# ---------------------------------------------------------------------------
step "installing the cross-building packages (apt-get)"
packages=(
  build-essential cmake ninja-build pkg-config perl python3 bison flex dpkg-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libpq-dev libpq5
  googletest nsis
)
install_packages "${packages[@]}"

# Debian's source packages come from the same mirror as the system's
# packages, through an apt configuration of our own in the cache: the
# system's sources stay as they are.
apt_private=(
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$cache/apt/sources.list.d"
  -o "Dir::State::Lists=$cache/apt/lists"
  -o "Dir::Cache=$cache/apt/cache"
)
source_lists_ready=0
prepare_source_lists() {
  ((source_lists_ready)) && return 0
  mkdir -p "$cache/apt/sources.list.d" "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
  rm -f "$cache/apt/sources.list.d/"*
  local f n=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q 'debian-archive-keyring' "$f" || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$cache/apt/sources.list.d/src-$n.sources"
    n=$((n + 1))
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$cache/apt/sources.list.d/src-list.list" || true
    [ -s "$cache/apt/sources.list.d/src-list.list" ] && n=$((n + 1))
  fi
  ((n)) || fail "no Debian package source is configured in /etc/apt"
  apt-get "${apt_private[@]}" update -qq || fail "apt-get update of the source lists"
  source_lists_ready=1
}

# fetch_source PACKAGE VERSION: unpacks Debian's source of PACKAGE at VERSION
# (or, when the mirror no longer has that version, its newest) into
# $cache/src and prints the folder.
fetch_source() {
  local pkg="$1" version="$2" dir
  mkdir -p "$cache/src"
  prepare_source_lists
  (cd "$cache/src" && apt-get "${apt_private[@]}" source -qq "$pkg=$version" >&2) \
    || { note "the mirror has no source of $pkg $version; taking its newest"
         (cd "$cache/src" && apt-get "${apt_private[@]}" source -qq "$pkg" >&2); } \
    || fail "apt-get source $pkg"
  dir="$(find "$cache/src" -maxdepth 1 -type d -name "${pkg}-[0-9]*" | sort | tail -n 1)"
  [ -n "$dir" ] || fail "the unpacked source of $pkg was not found in $cache/src"
  printf '%s\n' "$dir"
}

# Qt 6.4.2 keeps its "dynamicgl" feature on for Windows when OpenGL is off,
# and its windows plugin then asks the OpenGL context whether it is a
# software one (isSoftwareGl) and does not compile. Without OpenGL the answer
# is no.
patch_qt_source() {
  local file="$1/src/plugins/platforms/windows/qwindowswindow.cpp"
  grep -q 'static inline bool isSoftwareGl()' "$file" || fail "isSoftwareGl() not found in $file: a Qt other than 6.4?"
  sed -i '/^static inline bool isSoftwareGl()/,/^}/ s/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$file"
  grep -q '^#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)$' "$file" || fail "patching isSoftwareGl() in $file"
}

# ---------------------------------------------------------------------------
build_libpq() {
  pq_source="$(dpkg-query -W -f='${source:Package}' libpq5)"
  pq_version="$(dpkg-query -W -f='${source:Version}' libpq5)"
  if [ -f "$pq_prefix/.quelmar-built" ] && [ "$(cat "$pq_prefix/.quelmar-built")" = "$pq_source $pq_version" ]; then
    step "libpq.dll ($pq_source $pq_version): reusing the one built earlier in $pq_prefix"
  else
    step "libpq.dll ($pq_source $pq_version): fetching Debian's source"
    rm -rf "$cache/src/${pq_source}-"*
    pq_src="$(fetch_source "$pq_source" "$pq_version")"
    step "libpq.dll: configuring for x86_64-w64-mingw32 (log: $cache/logs/libpq-configure.log)"
    rm -rf "$cache/build/libpq" "$pq_prefix"
    mkdir -p "$cache/build/libpq" "$pq_prefix/bin" "$pq_prefix/include"
    # Only what a login to the ERP server needs (password and SCRAM logins
    # work without OpenSSL): the DLL then imports system DLLs alone.
    (cd "$cache/build/libpq" && run_logged libpq-configure "$pq_src/configure" \
       --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
       --without-readline --without-zlib --without-icu --without-openssl \
       --without-gssapi --without-ldap --disable-nls)
    step "libpq.dll: building (log: $cache/logs/libpq-build.log)"
    run_logged libpq-build bash -c "
      make -C '$cache/build/libpq/src/backend' generated-headers &&
      make -C '$cache/build/libpq/src/port' -j$jobs &&
      make -C '$cache/build/libpq/src/common' -j$jobs &&
      make -C '$cache/build/libpq/src/interfaces/libpq' -j$jobs LDFLAGS_SL='-static-libgcc'"
    cp "$cache/build/libpq/src/interfaces/libpq/libpq.dll" "$pq_prefix/bin/" \
      || fail "libpq.dll was not built"
    cp "$pq_src/src/interfaces/libpq/libpq-fe.h" "$pq_src/src/include/postgres_ext.h" \
       "$cache/build/libpq/src/include/pg_config_ext.h" "$pq_prefix/include/" \
      || fail "copying libpq's headers"
    printf '%s\n' "$pq_source $pq_version" >"$pq_prefix/.quelmar-built"
    rm -rf "$cache/build/libpq"
  fi
}

# ---------------------------------------------------------------------------
build_qt() {
  qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
  if [ -f "$qt_prefix/.quelmar-built" ] && [ "$(cat "$qt_prefix/.quelmar-built")" = "$qt_version" ]; then
    step "Qt for Windows $qt_version: reusing the one built earlier in $qt_prefix"
  else
    # An earlier build that was stopped midway (a session's end, a reboot)
    # goes on where it stopped: configured for the same version, ninja
    # builds only what is missing.
    if [ -f "$cache/build/qt/.quelmar-configured" ] && [ "$(cat "$cache/build/qt/.quelmar-configured")" = "$qt_version" ]; then
      step "Qt for Windows $qt_version: going on with the build stopped earlier in $cache/build/qt"
    else
      step "Qt for Windows $qt_version: fetching Debian's qt6-base source"
      rm -rf "$cache/src/qt6-base-"*
      qt_src="$(fetch_source qt6-base "$qt_version")"
      patch_qt_source "$qt_src"
      step "Qt for Windows $qt_version: configuring (log: $cache/logs/qt-configure.log)"
      rm -rf "$cache/build/qt" "$qt_prefix"
      # Core, Gui, Widgets, Test and the windows platform plugin; no OpenGL, SQL,
      # network or D-Bus. The third-party libraries Qt bundles (zlib, PCRE2,
      # HarfBuzz, libpng, libjpeg: the banner is a JPEG) are built in, so the
      # package needs no other DLL. Debian's source drops the Wintab headers,
      # hence no tablet events. Direct2D stays on: Qt 6.4's windows plugin does
      # not link without it.
      run_logged qt-configure cmake -S "$qt_src" -B "$cache/build/qt" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_tabletevent=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF
      printf '%s\n' "$qt_version" >"$cache/build/qt/.quelmar-configured"
    fi
    step "Qt for Windows $qt_version: building (about an hour on two cores; log: $cache/logs/qt-build.log)"
    run_logged qt-build nice -n 10 cmake --build "$cache/build/qt" --parallel "$jobs"
    step "Qt for Windows $qt_version: installing into $qt_prefix"
    run_logged qt-install cmake --install "$cache/build/qt"
    printf '%s\n' "$qt_version" >"$qt_prefix/.quelmar-built"
    rm -rf "$cache/build/qt"
  fi
}

# libpq first: a few minutes, where Qt takes an hour.
build_libpq
build_qt
step "libpq.dll imports: $(x86_64-w64-mingw32-objdump -p "$pq_prefix/bin/libpq.dll" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"

[ "$mode" = toolchain ] && { step "the toolchain is ready in $cache"; exit 0; }

# ---------------------------------------------------------------------------
. scripts/windows-package.sh
