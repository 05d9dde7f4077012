/*
 * Gives store answers as JSON texts: a problem list, a page of packs, a collection, a version
 * list, and a run of open brackets that nothing closes.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_store_answer() {
    // The first text has the number 3 between two strings, so its list isn't of one type; the
    // page's rating has a null average beside a count of 0.
    return text_seeds({
        {"problems", R"({"problems":["a",3,"b"],"error":"x"})"},
        {"page", R"({"packs":[{"id":"p","name":"P","version":"1.0.0","kind":"Visual","author":{"id":"a","name":"A"},)"
                 R"("listing":1,"url":"https://x","sha256":"ab","size":1,"rating":{"average":null,"count":0}}],"more":false})"},
        {"collection", R"({"id":"c","name":"S","author":{"id":"a","name":"A"},"revision":1,"packs":1,"complete":true,)"
                       R"("updated":"t","items":[{"enabled":true,"listing":1,"id":"p","name":"P","version":"1",)"
                       R"("kind":"Visual","url":"u","sha256":"s","size":1,"listed":true}]})"},
        {"versions", R"({"id":"p","versions":[{"listing":1,"version":"1.0.0"}]})"},
        {"deep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["},
    });
}

}  // namespace zvk_fuzz
