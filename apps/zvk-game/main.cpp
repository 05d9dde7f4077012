/*
 * Passes the process arguments to zvk_game::main and returns its result as exit status.
 */
#include "zvk_game/program/main.hpp"

int main(int argc, char** argv) { return zvk_game::main(argc, argv); }
