# What `cmake --install` puts in place: the programs, the manual pages
# (compressed, as Debian wants them), the README and the docs, the bash
# completions; then the Debian package made from the same (cmake/Package.cmake).
# Nothing else: no test programs, no static libraries.

include(GNUInstallDirs)

install(TARGETS vestrope vestrope-demo vestrope-export vestrope-check vestrope-labels
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The suite's stand-ins are started by the suite's programs, not by users:
# they are no commands of their own (src/platform/terminal/program_start.h).
install(TARGETS quessal ORBELIN RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vestrope)

# Each page compressed with gzip -9n (no name, no time stamp), so that the
# package is the same for the same sources.
find_program(GZIP_PROGRAM gzip)
set(VESTROPE_MAN_ARCHIVES)
foreach(page ${VESTROPE_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "\\.([0-9])$" found ${name})
  set(section ${CMAKE_MATCH_1})
  if(SCDOC_PROGRAM AND GZIP_PROGRAM)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${GZIP_PROGRAM} -9nfk ${page}
      DEPENDS ${page}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND VESTROPE_MAN_ARCHIVES ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endif()
endforeach()
if(VESTROPE_MAN_ARCHIVES)
  add_custom_target(man-archives ALL DEPENDS ${VESTROPE_MAN_ARCHIVES})
else()
  message(STATUS "scdoc or gzip not found: no manual pages are installed")
endif()

set(VESTROPE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vestrope)
install(FILES packaging/copyright DESTINATION ${VESTROPE_DOC_DIR})
# A text document over 4 kB is installed compressed (gzip -9n, as the
# pages), as Debian's policy wants; the pictures stay as they are, for
# a browser to show.
set(VESTROPE_DOC_ARCHIVES)
function(vestrope_install_document source destination)
  get_filename_component(name ${source} NAME)
  file(SIZE ${PROJECT_SOURCE_DIR}/${source} size)
  if(size GREATER 4096 AND GZIP_PROGRAM)
    set(archive ${PROJECT_BINARY_DIR}/doc/${source}.gz)
    get_filename_component(dir ${archive} DIRECTORY)
    add_custom_command(OUTPUT ${archive}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${archive}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source}")
    set(VESTROPE_DOC_ARCHIVES ${VESTROPE_DOC_ARCHIVES} ${archive} PARENT_SCOPE)
    install(FILES ${archive} DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination})
  endif()
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/architecture.md)
vestrope_install_document(README.md ${VESTROPE_DOC_DIR})
# The README's pictures and links point into docs/, so docs/ stays docs/.
vestrope_install_document(docs/architecture.md ${VESTROPE_DOC_DIR}/docs)
file(GLOB VESTROPE_DOC_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.svg)
install(FILES ${VESTROPE_DOC_PICTURES} DESTINATION ${VESTROPE_DOC_DIR}/docs)
if(VESTROPE_DOC_ARCHIVES)
  add_custom_target(doc-archives ALL DEPENDS ${VESTROPE_DOC_ARCHIVES})
endif()
# A native Debian package keeps its changelog, in Debian's own form, as
# changelog.gz; its first entry is this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog VESTROPE_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VESTROPE_CHANGELOG_TOP MATCHES "^vestrope \\(${PROJECT_VERSION}\\) ")
  message(SEND_ERROR "packaging/changelog begins with no entry for ${PROJECT_VERSION}")
endif()
set(VESTROPE_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${VESTROPE_CHANGELOG}
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${VESTROPE_CHANGELOG}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog")
  add_custom_target(changelog ALL DEPENDS ${VESTROPE_CHANGELOG})
  install(FILES ${VESTROPE_CHANGELOG} DESTINATION ${VESTROPE_DOC_DIR})
endif()

# bash-completion's own directory for completions, taken relative to its
# prefix so that it follows ours; its usual place when it is not there.
set(VESTROPE_COMPLETIONS_DIR ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(BASH_COMPLETION_DIR bash-completion completionsdir)
  pkg_get_variable(BASH_COMPLETION_PREFIX bash-completion prefix)
  if(BASH_COMPLETION_DIR AND BASH_COMPLETION_PREFIX
     AND BASH_COMPLETION_DIR MATCHES "^${BASH_COMPLETION_PREFIX}/(.+)$")
    set(VESTROPE_COMPLETIONS_DIR ${CMAKE_MATCH_1})
  endif()
endif()
install(FILES completion/vestrope-export completion/vestrope-check completion/vestrope-labels
  DESTINATION ${VESTROPE_COMPLETIONS_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
