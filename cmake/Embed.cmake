# zarvel_embed(<target> <symbol> <file>): compiles <file>'s bytes into <target> as
# `extern const std::string_view <symbol>` in namespace zarvel::resources.
set(ZARVEL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

function(zarvel_embed target symbol file)
    get_filename_component(abs ${file} ABSOLUTE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${symbol}
                -P ${ZARVEL_EMBED_SCRIPT}
        DEPENDS ${abs} ${ZARVEL_EMBED_SCRIPT}
        COMMENT "Embedding ${file}")
    target_sources(${target} PRIVATE ${out})
endfunction()
