# Writes the header of the VELMOR_* values given with -D to OUTPUT and prints it.
include(${SOURCE_DIR}/config/CompiledValues.cmake)
velmor_write_compiled_values(${SOURCE_DIR}/config/compiled_values.hpp.in ${OUTPUT})
file(READ ${OUTPUT} header)
message("${header}")
