# The runtime's layers: one static library per folder, each naming the layers it uses.
#
# A layer sees only its own headers and those of the layers it names. Every layer gets an
# include root of its own in the build tree that holds links to its folder's headers (and to
# nothing else), so "screen/image.h" resolves only in a target that names flyby_screen; the
# sources are never put on the include path as a whole. The roots do not pass through a
# layer to its users: a file that includes a header of a layer its target does not name
# fails to compile, even when some layer in between uses it.

# flyby_layer(<name> [INCLUDE_AS <prefix>] [USES <layers...>] [LIBRARIES <libraries...>]
#             [EXCLUDE <file names...>])
#
# Builds flyby_<name> from the .cpp files of the current source folder (not its subfolders)
# and publishes its .h files as "<prefix>/<file>.h" (prefix defaults to <name>). USES names
# other layers by their short names; LIBRARIES are outside libraries.
function(flyby_layer name)
    cmake_parse_arguments(LAYER "" "INCLUDE_AS" "USES;LIBRARIES;EXCLUDE" ${ARGN})
    if(NOT LAYER_INCLUDE_AS)
        set(LAYER_INCLUDE_AS ${name})
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(excluded ${LAYER_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()

    set(root ${CMAKE_BINARY_DIR}/layers/${name})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${LAYER_INCLUDE_AS})
    foreach(header ${headers})
        get_filename_component(file_name ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${LAYER_INCLUDE_AS}/${file_name} SYMBOLIC)
    endforeach()

    set(target flyby_${name})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    set(uses "")
    foreach(layer ${LAYER_USES})
        list(APPEND uses flyby_${layer})
    endforeach()
    # PRIVATE: the library still links its layers, but their include roots stay its own.
    target_link_libraries(${target} PRIVATE ${uses} PUBLIC ${LAYER_LIBRARIES})

    set_property(GLOBAL APPEND PROPERTY FLYBY_LAYERS ${name})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL PROPERTY FLYBY_LAYER_FOLDER_${name} ${folder})
    set_property(GLOBAL PROPERTY FLYBY_LAYER_USES_${name} ${LAYER_USES})
endfunction()

# flyby_program(<target> USES <layers...>): records a program built from the layers, for the
# dependency picture.
function(flyby_program target)
    cmake_parse_arguments(PROGRAM "" "" "USES" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY FLYBY_PROGRAMS ${target})
    set_property(GLOBAL PROPERTY FLYBY_PROGRAM_USES_${target} ${PROGRAM_USES})
endfunction()

# Writes the Mermaid picture of the layers and the programs, as the targets declare them, to
# <file>; scripts/architecture-graph.sh copies it into docs/architecture.md.
function(flyby_write_layer_graph file)
    get_property(layers GLOBAL PROPERTY FLYBY_LAYERS)
    get_property(programs GLOBAL PROPERTY FLYBY_PROGRAMS)
    set(text "```mermaid\nflowchart TD\n")
    foreach(program ${programs})
        string(REPLACE "-" "_" id ${program})
        string(APPEND text "    ${id}([${program}])\n")
    endforeach()
    foreach(layer ${layers})
        get_property(folder GLOBAL PROPERTY FLYBY_LAYER_FOLDER_${layer})
        string(APPEND text "    ${layer}[\"flyby_${layer}<br/>${folder}/\"]\n")
    endforeach()
    foreach(program ${programs})
        string(REPLACE "-" "_" id ${program})
        get_property(uses GLOBAL PROPERTY FLYBY_PROGRAM_USES_${program})
        foreach(used ${uses})
            string(APPEND text "    ${id} --> ${used}\n")
        endforeach()
    endforeach()
    foreach(layer ${layers})
        get_property(uses GLOBAL PROPERTY FLYBY_LAYER_USES_${layer})
        foreach(used ${uses})
            string(APPEND text "    ${layer} --> ${used}\n")
        endforeach()
    endforeach()
    string(APPEND text "```\n")
    file(WRITE ${file} "${text}")
endfunction()
