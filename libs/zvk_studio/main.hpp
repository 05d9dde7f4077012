#pragma once
// The entry of the zvk-studio program. Exit statuses: 0 after --help or a
// normal window close, 1 when the game data, an overlay folder or the
// window cannot be had, 2 for a bad command line.

namespace zvk_studio {

int main(int argc, char** argv);

}  // namespace zvk_studio
