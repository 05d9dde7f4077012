// Store answers: the judging of an unsuccessful answer's body and every
// catalogue record read from any text.
#include "fuzz/input.hpp"
#include "zvk_launcher/account/calls.hpp"
#include "zvk_launcher/store/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_launcher;
    const std::string text(zvk_fuzz::text_of({data, size}));
    http::Reply reply;
    reply.outcome.answered = true;
    reply.outcome.head.status = 422;
    reply.body = text;
    (void)account::answer(reply);
    (void)account::read<nlohmann::json>(text);
    (void)account::read<store::Page>(text);
    (void)account::read<store::PackPage>(text);
    (void)account::read<store::Collection>(text);
    (void)account::read<store::CollectionPage>(text);
    return 0;
}
