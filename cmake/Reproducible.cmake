# Two builds of one commit give the same package.
#
# The date of this release: SOURCE_DATE_EPOCH when the environment gives
# it, else the time stamp of the packaging changelog's top entry, as
# Debian's own package builds take it. The manual pages carry it and the
# package's files are dated with it, so that two builds of one commit give
# the same package.
set(VESTROPE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/changelog)
if(VESTROPE_SOURCE_DATE_EPOCH STREQUAL "")
  find_program(DPKG_PARSECHANGELOG_PROGRAM dpkg-parsechangelog)
  if(DPKG_PARSECHANGELOG_PROGRAM)
    execute_process(
      COMMAND ${DPKG_PARSECHANGELOG_PROGRAM} -l ${PROJECT_SOURCE_DIR}/packaging/changelog
              -STimestamp
      OUTPUT_VARIABLE VESTROPE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(VESTROPE_SOURCE_DATE_EPOCH "")
    endif()
  endif()
endif()
if(NOT VESTROPE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(STATUS "No SOURCE_DATE_EPOCH and no dated changelog: builds are dated when they run")
  set(VESTROPE_SOURCE_DATE_EPOCH "")
endif()

# The programs hold no directory of the build: the sources' paths in the
# debugging data (which the build ids are computed over) are taken
# relative to the source tree, and the build tree's, wherever it is, are
# ".", so that a build in another directory gives the same programs.
foreach(map ${PROJECT_SOURCE_DIR}=. ${PROJECT_BINARY_DIR}=.)
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-ffile-prefix-map=${map}>)
endforeach()
