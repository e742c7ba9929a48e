# One manual page: the version filled into the scdoc source, scdoc run on
# it, and the paragraph breaks scdoc writes where roff needs none (around
# section headings and at the end of indented blocks) taken out, so that mandoc's lint has
# nothing to say about markup nobody wrote.
file(READ ${SOURCE} text)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUTPUT}.scd "${text}")
# scdoc dates the page with SOURCE_DATE_EPOCH when it is set: the
# release's date, not the day of the build.
if(EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
endif()
execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUTPUT}.scd OUTPUT_VARIABLE roff
                RESULT_VARIABLE status ERROR_VARIABLE error)
file(REMOVE ${OUTPUT}.scd)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}: ${error}")
endif()
# A break inside an indented block's end goes after it instead, which
# keeps the space between list items.
string(REPLACE "\n.P\n.RE\n" "\n.RE\n.P\n" roff "${roff}")
foreach(pass 1 2)
  string(REGEX REPLACE "\n\\.P\n(\\.SH|\\.SS|\\.P\n)" "\n\\1" roff "${roff}")
  string(REGEX REPLACE "\n(\\.TH [^\n]*|\\.SH [^\n]*|\\.SS [^\n]*)\n\\.P\n" "\n\\1\n" roff "${roff}")
endforeach()
string(REGEX REPLACE "\n\\.P\n$" "\n" roff "${roff}")
file(WRITE ${OUTPUT} "${roff}")
