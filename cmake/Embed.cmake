# Embedding files into the binary at build time.
#
# kivro_embed(<out-cpp> <namespace> <symbol> <input>) writes a source that
# defines `std::span<const unsigned char> <namespace>::<symbol>()` with the
# input's bytes. The input may itself be generated (configure_file, brotli).
set(KIVRO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

function(kivro_embed out_cpp namespace symbol input)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out_cpp}
            -DNAMESPACE=${namespace} -DSYMBOL=${symbol} -P ${KIVRO_EMBED_SCRIPT}
    DEPENDS ${input} ${KIVRO_EMBED_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()

# kivro_brotli(<out> <input>): the input compressed with Brotli at quality 11.
function(kivro_brotli out input)
  find_program(BROTLI_TOOL brotli REQUIRED)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${BROTLI_TOOL} --force --quality=11 --output=${out} ${input}
    DEPENDS ${input}
    COMMENT "Compressing ${input}"
    VERBATIM)
endfunction()
