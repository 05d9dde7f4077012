#include "zvk_game/main.hpp"

int main(int argc, char** argv) { return zvk_game::main(argc, argv); }
