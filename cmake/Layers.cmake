# The libraries of src/, lowest first. A folder may include headers of its own
# layer and of the layers before it, never of one after it.
set(VELLUM_LAYERS platform prefs ui item variables render media plugin project compose make editors app)
# Their library targets, in the same order.
set(VELLUM_LIBRARIES)
foreach(_layer ${VELLUM_LAYERS})
    list(APPEND VELLUM_LIBRARIES vellum_${_layer})
endforeach()

# Checks every source of src/ against the layer order; a wrong include stops
# the build with the file, the line and the two layers named.
# Run as: cmake -DSRC=<src dir> -DSTAMP=<file> -P Layers.cmake
function(vellum_check_layers src)
    list(LENGTH VELLUM_LAYERS count)
    set(failures "")
    set(rank 0)
    foreach(layer ${VELLUM_LAYERS})
        file(GLOB_RECURSE files ${src}/${layer}/*.h ${src}/${layer}/*.cpp ${src}/${layer}/*.inc)
        foreach(file ${files})
            file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
            foreach(line ${lines})
                if(line MATCHES "\"([a-z_]+)/")
                    set(target ${CMAKE_MATCH_1})
                    list(FIND VELLUM_LAYERS ${target} target_rank)
                    if(target_rank GREATER rank)
                        file(RELATIVE_PATH rel ${src} ${file})
                        string(STRIP "${line}" line)
                        string(APPEND failures "  ${rel}: ${line}  (${layer} may not include ${target})\n")
                    endif()
                endif()
            endforeach()
        endforeach()
        math(EXPR rank "${rank} + 1")
    endforeach()
    if(failures)
        message(FATAL_ERROR "A lower library includes a higher one:\n${failures}"
                            "Layers, lowest first: ${VELLUM_LAYERS}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SRC)
    vellum_check_layers(${SRC})
    file(TOUCH ${STAMP})
endif()
