# Writes OUT_DIR/<tool>.1 from TOOL's --help; the NAME line is the purpose,
# the first help line after the Usage lines.
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help ended with ${status}")
endif()
string(REGEX MATCH "\n[^ \n][^\n]*" purpose "${help}")
string(STRIP "${purpose}" purpose)
string(REGEX REPLACE "\\.$" "" purpose "${purpose}")
string(SUBSTRING "${purpose}" 0 1 first)
string(SUBSTRING "${purpose}" 1 -1 rest)
string(TOLOWER "${first}" first)
set(purpose "${first}${rest}")
get_filename_component(name ${TOOL} NAME)
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --name=${purpose} --output=${OUT_DIR}/${name}.1 ${TOOL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not make the manual page of ${name}")
endif()
