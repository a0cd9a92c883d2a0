# The OpenCASCADE libraries, listed once: link zv::occt wherever OCCT is used.
include_guard(GLOBAL)

# GLOBAL: the imported TK* targets must resolve from every directory that links zv::occt.
find_package(OpenCASCADE REQUIRED CONFIG GLOBAL)

add_library(zv_occt INTERFACE)
add_library(zv::occt ALIAS zv_occt)
# System include: OCCT's headers warn under C++17 otherwise.
target_include_directories(zv_occt SYSTEM INTERFACE ${OpenCASCADE_INCLUDE_DIR})
target_link_libraries(zv_occt INTERFACE
    TKXDESTEP TKXDEIGES TKSTEP TKIGES TKXSBase TKSTL TKVRML TKXCAF TKLCAF
    TKMesh TKPrim TKTopAlgo TKShHealing TKGeomAlgo TKGeomBase TKBRep TKG2d TKG3d TKMath TKernel)
