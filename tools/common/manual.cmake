# kst_tool_manual(<target>): the tool's manual page, made from its --help and
# --version after each link, in share/man/man1 beside bin/ (so `man <tool>`
# finds it once bin/ is on PATH). Without help2man there are no pages.
find_program(KESTREL_HELP2MAN help2man)
set(KESTREL_MANUAL_DIR ${CMAKE_BINARY_DIR}/share/man/man1)
function(kst_tool_manual target)
  if(NOT KESTREL_HELP2MAN)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${target}> -DHELP2MAN=${KESTREL_HELP2MAN}
            -DOUT_DIR=${KESTREL_MANUAL_DIR} -P ${CMAKE_SOURCE_DIR}/tools/common/make_manual.cmake
    VERBATIM)
endfunction()
