file(READ ${DATA}/usage.txt usage)
execute_process(COMMAND ${CLI} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL usage OR NOT err STREQUAL "")
  message(FATAL_ERROR "no arguments: rc=${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${CLI} --version extra OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "brivel-cli 0.5.0\n")
  message(FATAL_ERROR "--version: rc=${rc} out=${out}")
endif()
execute_process(COMMAND ${CLI} HELP OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL "brivel-cli: unknown command `HELP`\n\n${usage}\n")
  message(FATAL_ERROR "unknown word: rc=${rc}\n${err}")
endif()

# A real job on the example: run commands, save, read the result back.
set(example ${EXAMPLES}/handbook.json)
set(out ${WORK}/run-out.json)
file(REMOVE ${out})
execute_process(COMMAND ${CLI} run --file ${example} --cmd "file.properties={\"title\": \"From the binary\"}"
                        --save ${out}
                OUTPUT_VARIABLE out_text ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "wrote ${out}\n" OR NOT out_text STREQUAL "")
  message(FATAL_ERROR "run --save: rc=${rc}\n${out_text}\n${err}")
endif()
execute_process(COMMAND ${CLI} info ${out} OUTPUT_VARIABLE info RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT info MATCHES "\"title\": \"From the binary\"")
  message(FATAL_ERROR "info of the saved file: rc=${rc}\n${info}")
endif()

# Refusals end with exit code 1 and one line on standard error.
execute_process(COMMAND ${CLI} run --cmd "file.info={" OUTPUT_VARIABLE out_text ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^brivel-cli: file.info: bad JSON params: ")
  message(FATAL_ERROR "bad --cmd: rc=${rc}\n${err}")
endif()

# A reader that closes the pipe early ends the program quietly with 0.
execute_process(COMMAND bash -c "set -o pipefail; \"$0\" parity | true" ${CLI}
                ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "closed pipe: rc=${rc}\n${err}")
endif()

# Under a memory cap, a file too big for it ends with one line and exit
# code 1, not an abort. The file's text alone (40 MB, held at least twice:
# the bytes read and the text parsed from them) is more than the cap leaves.
find_program(PRLIMIT prlimit)
if(PRLIMIT AND NOT SANITIZED)
  set(big ${WORK}/out-of-memory.json)
  execute_process(COMMAND bash -c [=[
    printf '{"body": [{"kind": "para", "text": "'; head -c 40000000 /dev/zero | tr '\0' x; printf '", "runs": [{"len": 40000000}]}]}'
  ]=] OUTPUT_FILE ${big})
  execute_process(COMMAND ${PRLIMIT} --as=100000000 ${CLI} text ${big}
                  OUTPUT_VARIABLE out_text ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(REMOVE ${big})
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "brivel-cli: out of memory\n" OR NOT out_text STREQUAL "")
    message(FATAL_ERROR "out of memory: rc=${rc}\n${err}")
  endif()
else()
  message(STATUS "prlimit not found, or a sanitized build: the out-of-memory check is skipped")
endif()
