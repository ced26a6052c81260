# Feeds each SQL file to the sqlite3 shell in order; stops at the first error.
foreach(f IN LISTS FILES)
  execute_process(COMMAND ${SQLITE3} -bail ${OUT} INPUT_FILE ${f}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${f}: ${err}")
  endif()
endforeach()
