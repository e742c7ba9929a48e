# Manual pages: docs/man/NAME.SECTION.scd turned into roff by scdoc in
# build/man/NAME.SECTION (the version filled in from the project). The
# `man` target is part of the default build when scdoc is there; the
# man.lint test checks each page with mandoc and with man's own warnings,
# and fails when the tools or a page are missing, so a page never goes
# unchecked. VESTROPE_MAN_PAGES lists the pages for install rules.

find_program(SCDOC_PROGRAM scdoc)
find_program(MANDOC_PROGRAM mandoc)
find_program(MAN_PROGRAM man)

file(GLOB VESTROPE_MAN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.scd)
set(VESTROPE_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(VESTROPE_MAN_PAGES)
foreach(source ${VESTROPE_MAN_SOURCES})
  get_filename_component(page ${source} NAME)
  string(REGEX REPLACE "\\.scd$" "" page ${page})
  list(APPEND VESTROPE_MAN_PAGES ${VESTROPE_MAN_DIR}/${page})
  if(SCDOC_PROGRAM)
    add_custom_command(
      OUTPUT ${VESTROPE_MAN_DIR}/${page}
      COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC_PROGRAM} -DSOURCE=${source}
              -DOUTPUT=${VESTROPE_MAN_DIR}/${page} -DVERSION=${PROJECT_VERSION}
              -DEPOCH=${VESTROPE_SOURCE_DATE_EPOCH}
              -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "Manual page ${page}"
      VERBATIM)
  endif()
endforeach()

if(SCDOC_PROGRAM)
  add_custom_target(man ALL DEPENDS ${VESTROPE_MAN_PAGES})
else()
  message(STATUS "scdoc not found: the manual pages are not built (man.lint will fail)")
endif()

if(VESTROPE_TESTS)
  add_test(NAME man.lint
    COMMAND ${CMAKE_COMMAND} "-DPAGES=${VESTROPE_MAN_PAGES}" -DSCDOC=${SCDOC_PROGRAM}
            -DMANDOC=${MANDOC_PROGRAM} -DMAN=${MAN_PROGRAM}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManLint.cmake)
endif()
