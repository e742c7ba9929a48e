# The check of the manual pages: each page exists and neither mandoc's
# lint (every level, style included) nor man's own warnings find anything.
if(NOT SCDOC OR NOT MANDOC OR NOT MAN)
  message(FATAL_ERROR "the manual pages cannot be checked: scdoc, mandoc and man are needed "
                      "(Debian packages scdoc, mandoc, man-db)")
endif()
if(NOT PAGES)
  message(FATAL_ERROR "no manual pages to check")
endif()
set(failed FALSE)
foreach(page ${PAGES})
  if(NOT EXISTS ${page})
    message(SEND_ERROR "${page} has not been built")
    set(failed TRUE)
    continue()
  endif()
  execute_process(COMMAND ${MANDOC} -T lint -W style ${page}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(SEND_ERROR "mandoc -T lint ${page}:\n${out}${err}")
    set(failed TRUE)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          ${MAN} --warnings -E UTF-8 -l ${page}
                  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT "${err}" STREQUAL "")
    message(SEND_ERROR "man --warnings -l ${page}:\n${err}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the manual pages have findings")
endif()
message(STATUS "no findings in ${PAGES}")
