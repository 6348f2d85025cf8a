# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model: Qt's threads need it). Used for Qt, for the program and its tests;
# scripts/build-windows.sh passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_quelmar_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_quelmar_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_quelmar_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_quelmar_mingw}-windres)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_quelmar_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
