# The Debian package: `cpack -G DEB` in the build directory makes
# vestrope_VERSION_ARCH.deb of what cmake/Install.cmake installs, under /usr,
# with its dependencies found from the shared libraries the programs link.

set(CPACK_PACKAGE_NAME vestrope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the vestrope developers")
set(CPACK_PACKAGE_CONTACT "vestrope developers <vestrope@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MailMerge export of the Tarrowmere genealogy database")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The screen program and vestrope-labels print through the CUPS library;
# the scheduler itself is for those who print. The label program knows a
# few sheets of its own and reads the label template database when it is
# there.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "glabels-data, fonts-dejavu-core")
# Every file of the package, and the package's own archives, are dated
# with the release's date (cmake/Reproducible.cmake): CPack dates them with
# SOURCE_DATE_EPOCH when it runs with it.
if(VESTROPE_SOURCE_DATE_EPOCH)
  set(VESTROPE_CPACK_PROJECT_CONFIG ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
  file(WRITE ${VESTROPE_CPACK_PROJECT_CONFIG}
    "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
    "  set(ENV{SOURCE_DATE_EPOCH} ${VESTROPE_SOURCE_DATE_EPOCH})\n"
    "endif()\n")
  set(CPACK_PROJECT_CONFIG_FILE ${VESTROPE_CPACK_PROJECT_CONFIG})
endif()
# The long description; CPack puts the summary before it and indents it
# as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"vestrope reads the binary database of the Tarrowmere genealogy suite
(persons, addresses, marriages, places, an index order and a saved
selection), writes a MailMerge export file with one line per person or
married couple, and lists that file on the screen, a printer or into a
file, on the suite's own 80 x 25 terminal screen with its keys and
messages. vestrope-labels prints the same persons' address labels or
envelopes as PDF: couples on one label, the living only, on the common
label sheets.
.
The package holds vestrope, vestrope-demo, which makes a demo suite to
try it on, and the command-line programs vestrope-export,
vestrope-labels and vestrope-check; the suite's stand-ins quessal and ORBELIN, which vestrope
starts, are in /usr/libexec/vestrope.")

include(CPack)
