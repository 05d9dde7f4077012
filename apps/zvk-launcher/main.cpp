/*
 * Hands the command line to zvk_launcher::main, whose result becomes the exit status.
 */
#include "zvk_launcher/main.hpp"

int main(int argc, char** argv) { return zvk_launcher::main(argc, argv); }
