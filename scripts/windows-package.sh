# The second half of scripts/build-windows.sh (sourced by it, once the
# toolchain is in place): the program cross-built into build-windows/, its
# package folder and the installer.

build_dir="$root/build-windows"
package_dir="$build_dir/package"
mingw_runtime=(
  /usr/lib/gcc/x86_64-w64-mingw32/*-posix/libstdc++-6.dll
  /usr/lib/gcc/x86_64-w64-mingw32/*-posix/libgcc_s_seh-1.dll
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
)

# deploy_runtime DIR: what a program of ours needs beside it on Windows: Qt's
# DLLs and plugins, the MinGW runtime, libpq.dll and Qt's Hungarian texts.
deploy_runtime() {
  local dir="$1" f dep
  mkdir -p "$dir/platforms" "$dir/styles" "$dir/imageformats" "$dir/translations"
  cp "$qt_prefix/bin/Qt6Core.dll" "$qt_prefix/bin/Qt6Gui.dll" "$qt_prefix/bin/Qt6Widgets.dll" "$dir/"
  cp "$qt_prefix/plugins/platforms/qwindows.dll" "$dir/platforms/"
  cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$dir/styles/"
  cp "$qt_prefix/plugins/imageformats/qjpeg.dll" "$dir/imageformats/"
  for f in "${mingw_runtime[@]}"; do
    [ -f "$f" ] || fail "the MinGW runtime file $f is missing"
    cp "$f" "$dir/"
  done
  cp "$pq_prefix/bin/libpq.dll" "$dir/"
  # qt_hu.qm only names the catalogues that hold the texts (qtbase_hu and
  # the others it lists): every one of them must be there, or the standard
  # buttons stay English.
  cp /usr/share/qt6/translations/qt_hu.qm "$dir/translations/"
  for dep in $(strings -e b /usr/share/qt6/translations/qt_hu.qm | grep -E '^qt[a-z_]+_hu$'); do
    cp "/usr/share/qt6/translations/$dep.qm" "$dir/translations/" || fail "Qt's $dep.qm is missing"
  done
}

step "cross-building the program into $build_dir (log: $cache/logs/program-build.log)"
tests_flag=OFF
((with_tests)) && tests_flag=ON
run_logged program-configure cmake -S "$root" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLIBPQ_INCLUDE_DIR="$pq_prefix/include" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
  -DQUELMAR_BUILD_TESTS="$tests_flag" -DQUELMAR_BUILD_BENCHMARKS=OFF
run_logged program-build cmake --build "$build_dir" --parallel "$jobs"
grep -E 'warning|error' "$cache/logs/program-build.log" | head -n 20 >&2 || true

step "laying out the package folder $package_dir"
rm -rf "$package_dir"
mkdir -p "$package_dir/Export"
cp "$build_dir/Quelmar2023.exe" "$build_dir/Quelmar2023.com" "$package_dir/" || fail "the program was not built"
deploy_runtime "$package_dir"
cp "$root/deploy/Quelmar2023.ini" "$package_dir/Quelmar2023.ini"
if ((with_tests)); then
  # The tests draw offscreen, as on Linux.
  deploy_runtime "$build_dir"
  cp "$qt_prefix/plugins/platforms/qoffscreen.dll" "$build_dir/platforms/"
fi

step "making the installer $build_dir/Quelmar2023-Setup.exe (NSIS)"
version="$(sed -n 's/^project(Quelmar2023 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
# The uninstaller removes exactly what the package holds.
(cd "$package_dir" && find . -type f ! -name Quelmar2023.ini ! -path './Export/*' | sed 's|^\./||; s|/|\\|g' \
   | sort | sed 's|^|  Delete "$INSTDIR\\|; s|$|"|'
 cd "$package_dir" && find . -mindepth 1 -type d ! -name Export | sed 's|^\./||; s|/|\\|g' \
   | sort -r | sed 's|^|  RMDir "$INSTDIR\\|; s|$|"|') >"$build_dir/package-files.nsh"
run_logged installer makensis -V2 -DPACKAGE_DIR="$package_dir" -DFILE_LIST="$build_dir/package-files.nsh" \
  -DVERSION="$version" -DOUTFILE="$build_dir/Quelmar2023-Setup.exe" "$root/deploy/Quelmar2023.nsi"
step "done: $build_dir/Quelmar2023-Setup.exe ($(du -h "$build_dir/Quelmar2023-Setup.exe" | cut -f1)), the package folder $package_dir"
