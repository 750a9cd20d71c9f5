# Cross toolchain: 32-bit Windows through the i686 mingw-w64 compiler, posix threads.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Tests run the .exe files through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
