# th_library(<name> SOURCES ... [LIBS ...]) - one static library per folder, strict warnings; a name that hides
# another (a member, a parameter, an outer local) is an error too.
function(th_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wshadow -Werror)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# th_test(<name> SOURCES ... [LIBS ...]) - one GoogleTest binary, each case its own ctest entry
# so `ctest -j` spreads them over every core.
function(th_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
    target_link_libraries(${name} PRIVATE th_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE TH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               TH_BINARY_DIR="${PROJECT_BINARY_DIR}")
    include(GoogleTest)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1"
        DISCOVERY_TIMEOUT 60)
endfunction()

# th_glob_library(<name> [EXCLUDE <subdir>...] LIBS ...) - a folder's library from every source below it.
# Globbing keeps parallel work from fighting over CMakeLists; an empty folder adds nothing yet.
function(th_glob_library name)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
    endforeach()
    if(NOT srcs)
        return()
    endif()
    th_library(${name} SOURCES ${srcs} LIBS ${ARG_LIBS})
endfunction()

# th_glob_test(<name> LIBS ...) - a test binary from every .cpp below the current folder (a library's families
# keep their tests in folders of their own inside it), once its library exists. A folder with a CMakeLists.txt of
# its own makes its own test binary and is left out.
function(th_glob_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    file(GLOB_RECURSE own LIST_DIRECTORIES false "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
    foreach(list IN LISTS own)
        get_filename_component(dir "${list}" DIRECTORY)
        list(FILTER srcs EXCLUDE REGEX "^${dir}/")
    endforeach()
    if(NOT srcs)
        return()
    endif()
    foreach(lib IN LISTS ARG_LIBS)
        if(lib MATCHES "^th_" AND NOT TARGET ${lib})
            return()
        endif()
    endforeach()
    th_test(${name} SOURCES ${srcs} LIBS ${ARG_LIBS})
endfunction()

# th_present(<out> <target>...) - the project libraries among <target> that exist yet (a folder's library
# appears with its first source), plus every non-project name as it stands.
function(th_present out)
    set(result)
    foreach(t IN LISTS ARGN)
        if(NOT t MATCHES "^th_" OR TARGET ${t})
            list(APPEND result ${t})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
