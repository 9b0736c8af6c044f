# Raw lines through the real `brivel-cli mcp` on standard input, byte for
# byte: what a client's stray bytes get back, and that nothing else is said.

set(dir ${WORK}/mcp-binary)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})

# End of input on the first read: nothing said, exit code 0.
file(WRITE ${dir}/empty.in "")
execute_process(COMMAND ${CLI} mcp INPUT_FILE ${dir}/empty.in OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "empty input: rc=${rc}\n${out}\n${err}")
endif()

# Blank lines, an empty batch, batches with notifications and non-objects,
# bad ids, two values on one line, CRLF endings and a last line without
# its line feed.
file(WRITE ${dir}/raw.in
  "\n"
  "   \t \r\n"
  "[]\r\n"
  "[{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"},{\"method\":\"notifications/cancelled\"}]\n"
  "[1,{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"ping\"},{\"method\":\"ping\"},\"x\"]\r\n"
  "{\"jsonrpc\":\"2.0\",\"id\":null,\"method\":\"ping\"}\n"
  "{\"jsonrpc\":\"2.0\",\"id\":[1],\"method\":\"ping\"}\n"
  "{\"id\":3}\n"
  "{\"id\":3,\"result\":{}}\n"
  "{\"method\":\"ping\"}\n"
  "{\"id\":1,\"method\":\"ping\"}{\"id\":2,\"method\":\"ping\"}\n"
  "{\"id\":\"last\",\"method\":\"tools/call\",\"params\":{\"name\":\"screenshot\"}}")
string(CONCAT expected
  "{\"error\":{\"code\":-32600,\"message\":\"empty batch\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
  "[{\"error\":{\"code\":-32600,\"message\":\"message must be an object\"},\"id\":null,\"jsonrpc\":\"2.0\"},"
  "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}},"
  "{\"error\":{\"code\":-32600,\"message\":\"message must be an object\"},\"id\":null,\"jsonrpc\":\"2.0\"}]\n"
  "{\"error\":{\"code\":-32600,\"message\":\"`id` must be a string or number\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
  "{\"error\":{\"code\":-32600,\"message\":\"`id` must be a string or number\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
  "{\"error\":{\"code\":-32600,\"message\":\"missing `method`\"},\"id\":3,\"jsonrpc\":\"2.0\"}\n"
  "{\"error\":{\"code\":-32700,\"message\":\"parse error: trailing characters at line 1 column 25\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
  "{\"id\":\"last\",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"`ui.screenshot` needs the desktop app: "
  "start `brivel --control 7981` and run `brivel-cli mcp --connect 127.0.0.1:7981`\",\"type\":\"text\"}],\"isError\":true}}\n")
execute_process(COMMAND ${CLI} mcp INPUT_FILE ${dir}/raw.in OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "raw lines: rc=${rc}\n${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "raw lines: got\n${out}\nexpected\n${expected}")
endif()

# A session on a copy of the example, in the folder the server starts in.
file(COPY ${EXAMPLES}/handbook.json DESTINATION ${dir})
file(WRITE ${dir}/session.in
  "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"open_document\",\"arguments\":{\"path\":\"handbook.json\"}}}\n"
  "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"execute\",\"arguments\":{\"command\":\"document.setText\",\"params\":{\"text\":\"Written over MCP\"}}}}\n"
  "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"save_document\",\"arguments\":{\"path\":\"saved.json\"}}}\n"
  "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"get_text\"}}\n")
execute_process(COMMAND ${CLI} mcp INPUT_FILE ${dir}/session.in WORKING_DIRECTORY ${dir}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR out MATCHES "\"isError\":true")
  message(FATAL_ERROR "session: rc=${rc}\n${out}\n${err}")
endif()
if(NOT out MATCHES "\"id\":4,\"jsonrpc\":\"2.0\",\"result\":{\"content\":\\[{\"text\":\"{\\\\n  \\\\\"text\\\\\": \\\\\"Written over MCP\\\\\"\\\\n}\"")
  message(FATAL_ERROR "session: get_text\n${out}")
endif()
execute_process(COMMAND ${CLI} text ${dir}/saved.json OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT text STREQUAL "Written over MCP\n")
  message(FATAL_ERROR "session: saved text: rc=${rc}\n${text}")
endif()
