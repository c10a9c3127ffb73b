# Shared build helpers. Every target of ours gets the same warnings; CI turns them into errors.

function(sshdesk_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wno-missing-field-initializers)
    if(SSHDESK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS_FOR_STRINGS QT_NO_CAST_FROM_BYTEARRAY
                                                 QT_NO_URL_CAST_FROM_STRING)
endfunction()

# One layer of the client: a static library made of every source below the FOLDERS (relative to
# app/). Headers are included by their path from app/, e.g. #include "api/restApi.h".
#
# A layer's public include folder is its own: a root under the build folder holding links to the
# layer's FOLDERS only (build/layer-include/<name>/platform/ssh -> app/platform/ssh). A target sees
# its own headers and those of the layers it links, so an include of a layer above, or beside, it
# fails to compile instead of working by accident. PRIVATE_LINKS are layers the layer's own code
# uses but its headers do not show: the layers above do not see their headers either.
function(sshdesk_layer name)
    cmake_parse_arguments(L "" "" "FOLDERS;LINKS;PRIVATE_LINKS" ${ARGN})
    set(sources)
    foreach(folder ${L_FOLDERS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${SSHDESK_APP_DIR}/${folder}/*.cpp ${SSHDESK_APP_DIR}/${folder}/*.h)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        # A layer whose first files have not landed yet still links.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${sources} "// empty layer\n")
    endif()
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON LINKER_LANGUAGE CXX)
    set(include_root ${CMAKE_BINARY_DIR}/layer-include/${name})
    foreach(folder ${L_FOLDERS})
        get_filename_component(link_parent ${include_root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${link_parent})
        file(CREATE_LINK ${SSHDESK_APP_DIR}/${folder} ${include_root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${name} PUBLIC ${include_root})
    target_link_libraries(${name} PUBLIC ${L_LINKS} PRIVATE ${L_PRIVATE_LINKS})
    sshdesk_warnings(${name})
endfunction()

# A QtTest executable registered with CTest. Runs offscreen; LABELS and FIXTURES pass through.
function(sshdesk_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LINKS;LABELS;FIXTURES;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LINKS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
    sshdesk_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENVIRONMENT}")
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if(T_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt, in name order.
function(sshdesk_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Tests of areas still being finished: built, listed by ctest as "Disabled", not run. Each call
# names the tests that do not pass yet; remove a name as soon as its area is completed.
function(sshdesk_unfinished_tests)
    foreach(t ${ARGN})
        set_tests_properties(${t} PROPERTIES DISABLED TRUE)
    endforeach()
endfunction()
