# Cross build for 32-bit Windows with MinGW-w64: the files users get. Tests
# run under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(X2816_MINGW_TRIPLE i686-w64-mingw32)
set(X2816_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
