# The optimised builds are hardened as Debian builds its packages: the
# flags that dpkg-buildflags gives with every hardening feature on (the
# -O and -g flags left to the build type), or, where there is no
# dpkg-buildflags, the same features by hand. Sanitizer and fuzz builds
# stay as they are: their checks want the plain library functions.
option(VESTROPE_HARDEN "Build the optimised builds with Debian's hardening flags" ON)

if(VESTROPE_HARDEN AND NOT (VESTROPE_SANITIZE OR VESTROPE_SANITIZE_THREADS OR VESTROPE_FUZZ))
  find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
  set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  if(maint_options STREQUAL "")
    set(maint_options "hardening=+all")
  endif()
  set(compile_flags)
  set(link_flags)
  if(DPKG_BUILDFLAGS_PROGRAM)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      # Run in the source directory, so that its -ffile-prefix-map maps
      # the sources to "." and the programs do not hold where they were built.
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${maint_options}
                ${DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
      if(kind STREQUAL "LDFLAGS")
        list(APPEND link_flags ${flags})
      else()
        list(APPEND compile_flags ${flags})
      endif()
    endforeach()
  else()
    set(compile_flags -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
    set(link_flags -Wl,-z,relro -Wl,-z,now)
  endif()
  foreach(flag ${compile_flags})
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
  endforeach()
  foreach(flag ${link_flags})
    add_link_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
  endforeach()
  message(STATUS "Hardening the optimised builds: ${compile_flags} ${link_flags}")
endif()
