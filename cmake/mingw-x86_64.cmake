# Cross toolchain: 64-bit Windows through the x86_64 mingw-w64 compiler, posix
# threads. The same sources as the 32-bit product, for machines that run no
# 32-bit code.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Tests run the .exe files through Wine's 64-bit loader.
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine64)
endif()
