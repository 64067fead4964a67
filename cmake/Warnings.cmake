# detagger_set_warnings(target): the project's warning level, applied to every
# target we build ourselves.
function(detagger_set_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                             -Wconversion -Wsign-conversion)
  endif()
endfunction()
