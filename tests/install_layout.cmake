# Installs the build into a fresh prefix and checks the layout a user's
# desktop relies on: the program folder with everything the program loads
# beside it, the command, the desktop entry that opens projects with it, the
# icon and the MIME type of ".vpr". Then the installed command makes the
# installed demo, which needs its plug-ins and the demo's sound to be found.
#   cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -DLIBDIR=<lib> -P install_layout.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed:\n${output}")
endif()

set(program_dir "${PREFIX}/${LIBDIR}/vellum")
foreach(file
        "${program_dir}/vellum"
        "${program_dir}/plugins/streamout.so"
        "${program_dir}/plugins/rmbe3260.so"
        "${program_dir}/plugins/mediaout.so"
        "${program_dir}/9/default.skn"
        "${program_dir}/9/h0000591.txt"
        "${program_dir}/7/default.skn"
        "${program_dir}/vellpat.jpg"
        "${program_dir}/vellmark.jpg"
        "${program_dir}/vellhelp.jpg"
        "${program_dir}/vellum.png"
        "${program_dir}/samps/demo.vpr"
        "${program_dir}/samps/demo-tone.wav"
        "${PREFIX}/bin/vellum"
        "${PREFIX}/share/applications/vellum.desktop"
        "${PREFIX}/share/icons/hicolor/scalable/apps/vellum.svg"
        "${PREFIX}/share/icons/hicolor/256x256/apps/vellum.png"
        "${PREFIX}/share/icons/hicolor/scalable/mimetypes/application-x-vellum-project.svg"
        "${PREFIX}/share/mime/packages/vellum.xml")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "missing after install: ${file}")
    endif()
endforeach()

file(READ "${PREFIX}/share/applications/vellum.desktop" entry)
foreach(line "Exec=${PREFIX}/bin/vellum %f" "Icon=vellum"
             "MimeType=application/x-vellum-project;" "Type=Application")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks \"${line}\":\n${entry}")
    endif()
endforeach()
file(READ "${PREFIX}/share/mime/packages/vellum.xml" mime)
if(NOT mime MATCHES "<mime-type type=\"application/x-vellum-project\">"
   OR NOT mime MATCHES "<glob pattern=\"\\*\\.vpr\"/>")
    message(FATAL_ERROR "the MIME type does not tie *.vpr to the project type:\n${mime}")
endif()

execute_process(COMMAND "${PREFIX}/bin/vellum" --make "${program_dir}/samps/demo.vpr"
                        -o "${PREFIX}/demo.wav"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${PREFIX}/demo.wav")
    message(FATAL_ERROR "the installed program could not make the demo:\n${output}")
endif()
file(SIZE "${PREFIX}/demo.wav" size)
if(size LESS 10000)
    message(FATAL_ERROR "the installed program made a demo of only ${size} bytes")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "install layout complete; the installed program made the demo (${size} bytes)")
