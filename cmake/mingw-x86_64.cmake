# Cross build for 64-bit Windows with MinGW-w64, for testing only: the same
# programs and tests as the 32-bit build, run under 64-bit Wine on machines
# that run no 32-bit code. Never packed into the zip.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(X2816_MINGW_TRIPLE x86_64-w64-mingw32)
set(X2816_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
