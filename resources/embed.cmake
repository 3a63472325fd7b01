# Compiles a resource file into a target as `extern const std::string_view <symbol>;`
# (declared in infra/resources.h). The bytes are kept exactly as they are in the file.
function(tavro_embed target file symbol)
  set(_out ${CMAKE_BINARY_DIR}/generated/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${_out} -DSYM=${symbol}
            -P ${PROJECT_SOURCE_DIR}/resources/embed_run.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/resources/embed_run.cmake
    COMMENT "Embedding ${symbol}")
  target_sources(${target} PRIVATE ${_out})
endfunction()
