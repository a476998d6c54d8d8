# Run by CPack on the staged tree before packing: strips the program as
# Debian's own tools do, dropping the compiler's .comment and .note sections
# that a plain strip keeps (the build id, in .note.gnu.build-id, stays).
set(program "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_QUORVANE_PROGRAM}")
execute_process(COMMAND "${CPACK_QUORVANE_STRIP}" --remove-section=.comment --remove-section=.note
                        --strip-unneeded "${program}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strip ${program} failed: ${status}")
endif()
