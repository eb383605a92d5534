# The embedded interface. Until the Vite build is wired in, the asset table is
# empty and every lookup answers "not found".
add_library(vyn_embedded STATIC ${CMAKE_SOURCE_DIR}/src/embedded/assets.cpp)
target_include_directories(vyn_embedded PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vyn_embedded PUBLIC PkgConfig::BROTLI)
