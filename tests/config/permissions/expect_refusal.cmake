# Runs the permission resolver on the given files and passes only when it
# fails, writes nothing, and says "permission data FILE: ..." matching EXPECT.
file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${RESOLVER} ${OUTPUT}
    --permissions ${PERMISSION_FILES} --sets ${SET_FILES} --capabilities ${CAPABILITY_FILES}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the resolver accepted the data")
endif()
if(EXISTS ${OUTPUT})
  message(FATAL_ERROR "the resolver refused the data but wrote ${OUTPUT}")
endif()
if(NOT err MATCHES "^permission data [^\n]*${EXPECT}")
  message(FATAL_ERROR "the resolver failed, but not with \"${EXPECT}\":\n${err}")
endif()
