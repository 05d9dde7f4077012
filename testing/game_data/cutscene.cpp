#include "testing/cutscene_writer.hpp"
#include "testing/game_data/areas.hpp"

namespace zvk_testing::game_data {

// "testcs" and the front end's "feintro" play over the Carrow and Vask
// players the challenge area writes.
void write_cutscenes(Sink& sink) {
    for (const auto& [name, bytes] : cutscene::testcs_files()) sink.put(name, bytes);
    for (const auto& [name, bytes] : cutscene::write(cutscene::feintro())) sink.put(name, bytes);
}

}  // namespace zvk_testing::game_data
