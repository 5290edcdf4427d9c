# Warnings apply to our own targets only; call vellum_warnings(target) on each.
function(vellum_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(VELLUM_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
