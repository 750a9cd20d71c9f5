# Puts the example the maker staged into the program folder: EXAMPLE the
# staging folder, PROGRAM the program folder, FRESH the file the maker leaves
# when it has just made the example. A fresh example replaces the one in the
# program folder; otherwise only the files missing there are put back, so a
# file the user changed stays as it is.
foreach(folder Devices Views System "User Files")
  file(MAKE_DIRECTORY "${PROGRAM}/${folder}")
endforeach()
if(NOT IS_DIRECTORY "${EXAMPLE}")
  return()
endif()
set(fresh FALSE)
if(EXISTS "${FRESH}")
  set(fresh TRUE)
endif()
file(GLOB_RECURSE staged RELATIVE "${EXAMPLE}" "${EXAMPLE}/*")
foreach(file IN LISTS staged)
  set(target "${PROGRAM}/${file}")
  if(fresh OR NOT EXISTS "${target}")
    get_filename_component(folder "${target}" DIRECTORY)
    file(REMOVE "${target}")
    # The copy keeps the file's time, which the cinema archive records.
    file(COPY "${EXAMPLE}/${file}" DESTINATION "${folder}")
  endif()
endforeach()
if(fresh)
  file(REMOVE "${FRESH}")
  message(STATUS "The example is laid down in ${PROGRAM}")
endif()
