# Included by the two MinGW-w64 toolchain files, which set X2816_MINGW_TRIPLE
# and X2816_WINE_ARCH first. Tests run under Wine of that architecture.
set(CMAKE_SYSTEM_NAME Windows)
# The -posix compilers: the win32 thread model's libstdc++ lacks std::mutex,
# which GoogleTest needs.
set(CMAKE_C_COMPILER ${X2816_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${X2816_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${X2816_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${X2816_MINGW_TRIPLE}-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/${X2816_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One Wine prefix per build folder, so builds never share a wineserver.
set(CMAKE_CROSSCOMPILING_EMULATOR env X2816_WINE_ARCH=${X2816_WINE_ARCH}
    X2816_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
