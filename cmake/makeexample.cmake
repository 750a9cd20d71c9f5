# Runs the example maker under Wine: MAKER the program, BITS 32 or 64, PREFIX
# the Wine prefix it runs in (made on first use), EXAMPLE the staging folder
# it writes into (made anew), STAMP the file that marks the example as made,
# FRESH the file that tells the install step the example is new. A machine that runs no 32-bit code makes no example
# for the 32-bit build, which it cannot run either.
if(BITS EQUAL 32)
  set(ENV{WINEARCH} win32)
  set(loader /usr/lib/wine/wine)
else()
  set(ENV{WINEARCH} win64)
  set(loader /usr/lib/wine/wine64)
endif()
if(NOT EXISTS ${loader})
  find_program(loader NAMES wine NO_CACHE)
endif()
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=;winemenubuilder.exe=d")
# No window is shown: the maker needs no display.
unset(ENV{DISPLAY})
set(log ${STAMP}.log)

execute_process(COMMAND ${loader} --version RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(STATUS "No example for the ${BITS}-bit build: this machine does not run its programs")
  file(WRITE ${STAMP} "not made\n")
  return()
endif()
# No file of an earlier example stays among the new ones.
file(REMOVE_RECURSE ${EXAMPLE})
execute_process(COMMAND ${loader} ${MAKER} RESULT_VARIABLE rc OUTPUT_FILE ${log} ERROR_FILE ${log}
                INPUT_FILE /dev/null)
# The Wine session ends with the maker: nothing of it outlives the step.
execute_process(COMMAND wineserver -k OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND wineserver -w OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  file(READ ${log} text)
  file(REMOVE ${STAMP})
  message(FATAL_ERROR "The example maker failed (${rc}):\n${text}")
endif()
file(WRITE ${FRESH} "new\n")
file(WRITE ${STAMP} "made\n")
