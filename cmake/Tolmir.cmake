# One static library per folder; the sources of a folder are its *.cpp files.
function(tolmir_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

set(TOLMIR_WIN32_LIBS gdi32 user32 kernel32 comdlg32 comctl32 shell32 lz32 winmm advapi32)

# Lower subsystems call the shell's services through functions declared low and
# defined in shell/; an executable links the whole set as one group.
function(tolmir_link_all target)
  target_link_libraries(${target} PRIVATE
    -Wl,--start-group platform qv link document config edit shell -Wl,--end-group
    ${TOLMIR_WIN32_LIBS})
endfunction()
