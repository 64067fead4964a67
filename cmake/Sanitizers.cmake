# With DETAGGER_SANITIZE (implied by DETAGGER_BUILD_FUZZ) every target is
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and any report
# ends the program, so that a test or the fuzzer cannot pass over one.
if(DETAGGER_BUILD_FUZZ)
  set(DETAGGER_SANITIZE ON)
  # The engine is instrumented for coverage; only the fuzz target links
  # libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(DETAGGER_SANITIZE)
  set(_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_compile_options(${_sanitizers} -fno-omit-frame-pointer -g)
  add_link_options(${_sanitizers})
endif()
