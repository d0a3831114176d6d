# A cross build for Windows takes the header-only libraries (nlohmann_json, CLI11, Boost) from the
# build machine's packages. Their headers sit in the build machine's /usr/include, which must
# never be on a cross compiler's include path as a whole: each library's folder is linked into
# a folder of its own in the build tree, and that folder is the target's include path.

set(host_header_root "${CMAKE_BINARY_DIR}/host-headers")

# korvelo_host_header_library(<target> <folder under the host's include path> <header in it>)
function(korvelo_host_header_library target folder header)
    find_path(found_dir "${folder}/${header}" NO_CACHE NO_CMAKE_FIND_ROOT_PATH
        PATHS /usr/include /usr/local/include NO_DEFAULT_PATH)
    if(NOT found_dir)
        message(FATAL_ERROR "${folder}/${header} not found on the build machine; "
            "scripts/install-deps.sh windows installs it")
    endif()
    file(MAKE_DIRECTORY "${host_header_root}/${target}")
    file(CREATE_LINK "${found_dir}/${folder}" "${host_header_root}/${target}/${folder}" SYMBOLIC)
    string(REPLACE "::" "_" plain "${target}")
    add_library(${plain} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${plain} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${host_header_root}/${target}")
    add_library(${target} ALIAS ${plain})
endfunction()

korvelo_host_header_library(nlohmann_json::nlohmann_json nlohmann json.hpp)
korvelo_host_header_library(CLI11::CLI11 CLI CLI.hpp)
korvelo_host_header_library(Boost::headers boost unordered/unordered_flat_map.hpp)
