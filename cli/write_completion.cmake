# Writes rako's bash completion, as rako itself prints it from its command
# table: cmake -DRAKO=<program> -DOUT=<file> -P write_completion.cmake
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND ${RAKO} completion bash OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "rako completion bash failed: ${result}")
endif()
