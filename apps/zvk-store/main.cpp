// The pack store service.
#include "zvk_store/cli.hpp"

int main(int argc, char** argv) { return zvk_store::run(argc, argv); }
