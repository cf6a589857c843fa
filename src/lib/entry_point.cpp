#include "src/lib/start_up.hpp"

int main() { velmor::run(); }
