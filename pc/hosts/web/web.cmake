# The WebAssembly build of the programs: each program becomes NAME.js and
# NAME.wasm, started by the page's runner (a Web Worker, web/runner.js).
# QUARVEL_WEB_THREADS=ON: the program runs on a thread of its own and
# fraktal's computing threads are WebAssembly threads (needs a page that is
# cross-origin isolated); OFF: one thread, whose waits give way to the
# worker's events (Asyncify).
option(QUARVEL_WEB_THREADS "WebAssembly threads" ON)

# WebAssembly SIMD: the certified kernel's two-double vectors become f64x2
# (every browser of the last years has it).
set(QUARVEL_WEB_COMMON -fexceptions -msimd128)
if(QUARVEL_WEB_THREADS)
  list(APPEND QUARVEL_WEB_COMMON -pthread)
endif()
add_compile_options(${QUARVEL_WEB_COMMON})
# size_t is 32 bits here: clang's -Wconversion would flag every 64-bit index.
add_compile_options(-Wno-shorten-64-to-32
  "SHELL:-include ${PROJECT_SOURCE_DIR}/pc/hosts/web/include/pc/web/std_compat.h")
set(CMAKE_EXECUTABLE_SUFFIX ".js")

function(quarvel_web_program name)
  set(web ${PROJECT_SOURCE_DIR}/pc/hosts/web)
  target_link_options(${name} PRIVATE ${QUARVEL_WEB_COMMON}
    -sENVIRONMENT=worker
    -sEXIT_RUNTIME=1
    -sINITIAL_MEMORY=134217728
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=FS,ENV,ccall,allocateUTF8,setValue,UTF8ToString
    "SHELL:--js-library ${web}/host_library.js"
    "SHELL:--pre-js ${web}/pre.js")
  if(QUARVEL_WEB_THREADS)
    # fraktal computes on one thread per core, its program's thread one of
    # them; the others need only their own. The workers are made and loaded
    # as the program's module is loaded, without holding up its start: the
    # page's runner loads a program ahead of its run, so that fraktal's
    # threads all start at once (a worker made on demand takes tens of
    # milliseconds, on the worker's main thread, which also serves the
    # program's files).
    if(name STREQUAL "fraktal")
      set(pool "navigator.hardwareConcurrency")
    else()
      set(pool 1)
    endif()
    target_link_options(${name} PRIVATE -sPROXY_TO_PTHREAD "-sPTHREAD_POOL_SIZE=${pool}" -sPTHREAD_POOL_DELAY_LOAD=1)
  else()
    # The runner starts main itself, as an asynchronous call whose end it
    # sees (a main that has slept returns to no one else).
    target_link_options(${name} PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH
      -sINVOKE_RUN=0)
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${web}/host_library.js ${web}/pre.js)
endfunction()
