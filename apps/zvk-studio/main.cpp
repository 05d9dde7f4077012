/*
 * Runs zvk_studio::main on the command line and exits with its result.
 */
#include "zvk_studio/main.hpp"

int main(int argc, char** argv) { return zvk_studio::main(argc, argv); }
