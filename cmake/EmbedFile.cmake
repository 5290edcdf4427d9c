# vellum_embed(<out.cpp> <symbol> <file>): writes a C++ source that carries the
# file's bytes as `extern const unsigned char <symbol>[]` and `<symbol>_size`.
function(vellum_embed out symbol file)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
    file(WRITE ${out}.tmp
        "// Generated from ${file}; do not edit.\n#include <cstddef>\n"
        "extern const unsigned char ${symbol}[] = {\n${bytes}\n};\n"
        "extern const std::size_t ${symbol}_size = ${size};\n")
    configure_file(${out}.tmp ${out} COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
