# Warning flags for the project's own code (not for third-party sources).
set(JU_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)
function(ju_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${JU_WARNING_FLAGS}>)
endfunction()
