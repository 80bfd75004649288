# The core is split into static libraries, one per layer. A library compiles against an include
# root of its own under the build tree, holding links only to the source folders it owns, plus
# the roots of the libraries it uses (PUBLIC, so they pass on up). A header of a later layer is
# in none of those roots, so including it fails to compile rather than only to link.

set(MAROVENT_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)
set_property(GLOBAL PROPERTY MAROVENT_LAYERS "")
set_property(GLOBAL PROPERTY MAROVENT_OWNED "")

# Links `path` (relative to src/) into `root`, replacing whatever link was there.
function(_marovent_layer_link root path)
  get_filename_component(parent ${root}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_DIRECTORY ${root}/${path} AND NOT IS_SYMLINK ${root}/${path})
    # An older configure linked a folder's entries one by one.
    _marovent_layer_clear(${root}/${path})
    file(REMOVE_RECURSE ${root}/${path})
  endif()
  file(REMOVE ${root}/${path})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
endfunction()

# Removes the links (never what they point to) left in `dir` by an earlier configure.
function(_marovent_layer_clear dir)
  file(GLOB entries LIST_DIRECTORIES true ${dir}/*)
  foreach(entry ${entries})
    if(IS_SYMLINK ${entry})
      file(REMOVE ${entry})
    endif()
  endforeach()
endfunction()

# marovent_layer(<name> OWNS <path>... [USES <library>...])
#
# Declares the library marovent_<name> from the files and folders of src/ given after OWNS.
# A folder brings every file below it, also ones added later; no two layers' paths overlap.
# USES names earlier layers only: the order of the declarations is the order of the layers.
function(marovent_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "OWNS;USES")
  get_property(declared GLOBAL PROPERTY MAROVENT_LAYERS)
  foreach(used ${LAYER_USES})
    if(NOT used IN_LIST declared)
      message(FATAL_ERROR "layer ${name} uses ${used}, which is not declared before it")
    endif()
  endforeach()

  set(root ${MAROVENT_LAYERS_DIR}/${name})
  get_property(owned GLOBAL PROPERTY MAROVENT_OWNED)
  set(sources "")
  foreach(path ${LAYER_OWNS})
    # A layer's folders are its own: one inside another layer's folder (or around it) would
    # make the tree say one thing and the include roots another.
    foreach(other ${owned})
      string(FIND "${path}/" "${other}/" inside)
      string(FIND "${other}/" "${path}/" around)
      if(inside EQUAL 0 OR around EQUAL 0)
        message(FATAL_ERROR "layer ${name} owns src/${path}, which overlaps src/${other} of an earlier layer")
      endif()
    endforeach()
    _marovent_layer_link(${root} ${path})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${path})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${path}/*.cpp)
      list(APPEND sources ${found})
    elseif(path MATCHES "\\.cpp$")
      list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${path})
    endif()
  endforeach()

  # A batch includes each file by its path below src/, through the root, which holds the
  # folders this layer owns and no other layer's.
  if(MAROVENT_UNITY)
    marovent_unity_batches(sources marovent_${name} BASE ${CMAKE_SOURCE_DIR}/src
                           SIZE ${MAROVENT_UNITY_PRODUCT_BATCH_SIZE} SOURCES ${sources})
  endif()
  add_library(marovent_${name} STATIC ${sources})
  target_include_directories(marovent_${name} PUBLIC ${root})
  list(TRANSFORM LAYER_USES PREPEND marovent_)
  target_link_libraries(marovent_${name} PUBLIC ${LAYER_USES})
  set_property(GLOBAL APPEND PROPERTY MAROVENT_LAYERS ${name})
  set_property(GLOBAL APPEND PROPERTY MAROVENT_OWNED ${LAYER_OWNS})
endfunction()
