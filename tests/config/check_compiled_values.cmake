# Runs the configure-time check of the compiled-in values on the VELMOR_*
# values given with -D, writing the header to OUTPUT and printing it.
include(${SOURCE_DIR}/config/CompiledValues.cmake)
velmor_write_compiled_values(${SOURCE_DIR}/config/compiled_values.hpp.in ${OUTPUT})
file(READ ${OUTPUT} header)
message("${header}")
