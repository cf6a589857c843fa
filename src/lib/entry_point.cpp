/*
 * Hands main's arguments to velmor::run, which never returns.
 */
#include "src/lib/start_up.hpp"

int main(int argc, char** argv) { velmor::run(argc, argv); }
