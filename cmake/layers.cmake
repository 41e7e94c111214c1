# The game's folders are floors: app over record over platform over rules, each using only the
# ones below it. Each is a library of its own whose headers are reached as "<folder>/name.h" from
# a folder of the build tree that holds a link to that folder alone, never from the source tree's
# root: a source sees the headers of its own floor and of the floors its library links, and an
# include of a floor above it does not build.

set(CONTARELLA_FLOORS rules platform record app)
set(CONTARELLA_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

# Makes <target> the library of the folder <folder>: links its headers in as above and gives
# them to the target and to whoever links it. Each library also compiles a source that fails if
# it can reach any header of a floor above, so that a build that loses the separation says so.
function(contarella_layer target folder)
    set(root ${CONTARELLA_LAYERS_DIR}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} RESULT failed SYMBOLIC)
    if(failed)
        # A system that may not make links (Windows without the right) builds all the same.
        message(WARNING "No link to ${folder}/ in ${root} (${failed}): this build reaches every "
            "folder's headers and does not hold the floors apart")
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} PRIVATE contarella_warnings)
        return()
    endif()
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PRIVATE contarella_warnings)

    list(FIND CONTARELLA_FLOORS ${folder} floor)
    math(EXPR above "${floor} + 1")
    set(upper)
    list(LENGTH CONTARELLA_FLOORS floors)
    if(NOT above LESS floors)
        return()
    endif()
    list(SUBLIST CONTARELLA_FLOORS ${above} -1 upper)
    set(probes "// Made by cmake/layers.cmake: ${folder}/ must not see the floors above it.\n")
    foreach(upper_folder ${upper})
        file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/${upper_folder}/*.h)
        foreach(header ${headers})
            string(APPEND probes "#if __has_include(\"${header}\")\n"
                "#error \"${folder}/ reaches ${header}, a floor above it\"\n#endif\n")
        endforeach()
    endforeach()
    set(probe ${CMAKE_CURRENT_BINARY_DIR}/${target}_floors.cpp)
    file(CONFIGURE OUTPUT ${probe} CONTENT "${probes}")
    target_sources(${target} PRIVATE ${probe})
endfunction()
