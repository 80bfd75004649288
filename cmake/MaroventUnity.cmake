# Unity batches, written here rather than by CMake's UNITY_BUILD, whose batches include each file
# by its full path: the compiler cache hashes a batch's text, so a clone in another folder could
# not reuse it. These include each file by its path below a base folder, which the target's
# include path must resolve. A batch is rewritten only when its list changes.

# marovent_unity_batches(<out> <name> BASE <dir> SIZE <n> SOURCES <file>...)
#
# Writes the batches of the target `name` under unity/<name> of the current build folder and
# puts their paths in `out`. Files of one folder go together, so that a file added to a folder
# changes only that folder's batches; a folder of more than `n` files (0: no bound) is split into
# batches of near equal size.
function(marovent_unity_batches out name)
  cmake_parse_arguments(PARSE_ARGV 2 UNITY "" "BASE;SIZE" "SOURCES")
  set(folders "")
  foreach(source ${UNITY_SOURCES})
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH below ${UNITY_BASE} ${source})
    get_filename_component(folder ${below} DIRECTORY)
    if(folder STREQUAL "")
      set(key top)
    else()
      string(MAKE_C_IDENTIFIER ${folder} key)
    endif()
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(folder_${key} ${folder})
      set(files_${key} "")
    endif()
    list(APPEND files_${key} ${below})
  endforeach()

  set(batches "")
  foreach(key ${folders})
    list(LENGTH files_${key} count)
    set(parts 1)
    if(UNITY_SIZE GREATER 0)
      math(EXPR parts "(${count} + ${UNITY_SIZE} - 1) / ${UNITY_SIZE}")
    endif()
    math(EXPR last "${parts} - 1")
    foreach(part RANGE ${last})
      math(EXPR first "${part} * ${count} / ${parts}")
      math(EXPR end "(${part} + 1) * ${count} / ${parts}")
      math(EXPR length "${end} - ${first}")
      list(SUBLIST files_${key} ${first} ${length} members)
      list(TRANSFORM members PREPEND "#include \"")
      list(TRANSFORM members APPEND "\"\n")
      string(JOIN "" text ${members})
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}/${key}_${part}.cpp)
      file(CONFIGURE OUTPUT ${batch}
           CONTENT "// Files of ${name} in ${folder_${key}}/, compiled as one.\n${text}")
      list(APPEND batches ${batch})
    endforeach()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
