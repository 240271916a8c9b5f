# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
if(VORTA_WERROR)
  add_compile_options(-Werror)
endif()
if(VORTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds each listed subdirectory that has a CMakeLists.txt.
macro(vorta_add_existing_subdirs)
  foreach(_vorta_dir ${ARGN})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_vorta_dir}/CMakeLists.txt")
      add_subdirectory(${_vorta_dir})
    endif()
  endforeach()
endmacro()
