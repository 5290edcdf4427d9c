# Warnings apply to our own targets only; call vellum_warnings(target) on each.
function(vellum_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12 reports -Wrestrict inside libstdc++'s string code at -O3 where
        # no overlap is possible; the warning says nothing about our code.
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(VELLUM_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
