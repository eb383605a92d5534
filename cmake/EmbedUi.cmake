# The embedded interface. With VYN_BUILD_UI on and a ui/ project present, Vite
# builds ui/dist/ and every file of it is Brotli-compressed into a generated
# source file; otherwise the placeholder page in src/embedded/placeholder/ is
# embedded, so the program always has "/index.html" and "/icon.png" to serve.

# The embedder (tools/embed_assets.cpp) is a build-time tool: VYN_EMBED_ASSETS_TOOL.

set(VYN_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(VYN_EMBEDDED_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)

if(VYN_BUILD_UI AND EXISTS ${VYN_UI_DIR}/package.json)
  find_program(NPM_PROGRAM npm REQUIRED)
  # Everything the Vite build reads; a change to any of them builds again.
  file(GLOB_RECURSE VYN_UI_INPUTS CONFIGURE_DEPENDS
    ${VYN_UI_DIR}/src/*
    ${VYN_UI_DIR}/public/*)
  file(GLOB VYN_UI_CONFIG CONFIGURE_DEPENDS
    ${VYN_UI_DIR}/index.html
    ${VYN_UI_DIR}/package.json
    ${VYN_UI_DIR}/package-lock.json
    ${VYN_UI_DIR}/vite.config.*
    ${VYN_UI_DIR}/tsconfig*.json)
  list(FILTER VYN_UI_INPUTS EXCLUDE REGEX "\\.(test|e2e)\\.tsx?$")
  set(VYN_UI_STAMP ${CMAKE_BINARY_DIR}/generated/ui-build.stamp)
  add_custom_command(
    # dist/index.html too, so a removed dist/ is built again.
    OUTPUT ${VYN_UI_STAMP} ${VYN_UI_DIR}/dist/index.html
    COMMAND ${NPM_PROGRAM} run --silent build
    COMMAND ${CMAKE_COMMAND} -E touch ${VYN_UI_STAMP}
    WORKING_DIRECTORY ${VYN_UI_DIR}
    DEPENDS ${VYN_UI_INPUTS} ${VYN_UI_CONFIG}
    COMMENT "Building the interface with Vite"
    USES_TERMINAL
    VERBATIM)
  set(VYN_ASSET_ROOT ${VYN_UI_DIR}/dist)
  set(VYN_ASSET_INPUTS ${VYN_UI_STAMP})
else()
  set(VYN_ASSET_ROOT ${CMAKE_SOURCE_DIR}/src/embedded/placeholder)
  file(GLOB VYN_ASSET_INPUTS CONFIGURE_DEPENDS ${VYN_ASSET_ROOT}/*)
endif()

add_custom_command(
  OUTPUT ${VYN_EMBEDDED_SOURCE}
  COMMAND ${VYN_EMBED_ASSETS_TOOL} ${VYN_ASSET_ROOT} ${VYN_EMBEDDED_SOURCE}
  DEPENDS ${VYN_TOOLS_TARGET} ${VYN_ASSET_INPUTS}
  COMMENT "Embedding the interface from ${VYN_ASSET_ROOT}"
  VERBATIM)

add_library(vyn_embedded STATIC ${CMAKE_SOURCE_DIR}/src/embedded/assets.cpp ${VYN_EMBEDDED_SOURCE})
target_include_directories(vyn_embedded PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vyn_embedded PUBLIC vyn::brotli_decoder)
