# Cross-build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# The posix thread-model compiler is the one whose C++ library has std::mutex, which
# the test framework needs. Executables are linked statically, so a .exe runs on a
# Windows machine with nothing else installed. Built programs run under wine
# (cmake/wine-run.sh), in a wine prefix of this build directory's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVLO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVLO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVLO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVLO_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KAVLO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
