# Runs the permission resolver on the given files and passes only when it
# fails with a message matching EXPECT (blanks and line breaks folded, since
# CMake wraps long messages).
execute_process(
  COMMAND ${CMAKE_COMMAND}
    -DPERMISSION_FILES=${PERMISSION_FILES} -DSET_FILES=${SET_FILES}
    -DCAPABILITY_FILES=${CAPABILITY_FILES} -DOUTPUT=${OUTPUT}
    -P ${RESOLVER}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " folded "${out} ${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the resolver accepted the data")
endif()
if(NOT folded MATCHES "permission data .*${EXPECT}")
  message(FATAL_ERROR "the resolver failed, but not with \"${EXPECT}\":\n${err}")
endif()
