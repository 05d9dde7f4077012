// A pack submission: checked, then kept as a pending listing until a
// reviewer decides.
#include <fmt/format.h>

#include "zvk_store/routes.hpp"
#include "zvk_store/submission.hpp"

namespace zvk_store::routes {

// Refusals come in a fixed order: no account, a body that is not usable, then the submission's own
// problems. The database is reached after all three have passed.
http::Answer submit(Call& call) {
    if (!call.account) return need_sign_in();
    auto body = object_body(call);
    if (body.refused) return *body.refused;
    auto checked = check_submission(body.value, call.settings);
    if (!checked) return http::problems_answer(checked.error());
    const Submission& s = *checked;
    const auto& m = s.manifest;
    // Opened before the two counts so that they and the insert belong to one transaction. The
    // return for problems leaves without reaching `commit`.
    db::WriteTransaction tr(call.sql, call.backend);
    std::vector<std::string> problems;
    int taken = 0;
    // Rejected listings do not count, so a version can be sent in again after a rejection, while a
    // pending one blocks it.
    call.sql << "SELECT COUNT(*) FROM listings WHERE pack_id = :p AND version = :v AND status <> 'rejected'",
        soci::into(taken), soci::use(m.id), soci::use(m.version);
    if (taken) problems.push_back(fmt::format("Version {} of {} is listed already.", m.version, m.id));
    // A pack id belongs to the account that first listed it.
    int others = 0;
    // The account's own listings are left out of this count, so an author can add versions. An id
    // whose listings were all rejected is free for another account.
    call.sql << "SELECT COUNT(*) FROM listings WHERE pack_id = :p AND author_id <> :a AND status <> 'rejected'",
        soci::into(others), soci::use(m.id), soci::use(call.account->id);
    if (others) problems.push_back(fmt::format("The pack {} belongs to another account.", m.id));
    // Tested after both counts, so one answer can name both problems.
    if (!problems.empty()) return http::problems_answer(problems);
    const std::string kind = m.kind == zvk_packs::Kind::Gameplay ? "Gameplay" : "Visual";
    // Read without a test here: this needs `check_submission` to pass only manifests that have a
    // declaration.
    const auto& d = *m.declaration;
    const int own_work = d.own_work ? 1 : 0, recipes = d.recipes ? 1 : 0;
    const std::string requires_ = nlohmann::json(m.requires_).dump();
    const std::string conflicts = nlohmann::json(m.conflicts).dump();
    const std::string screenshots = nlohmann::json(s.screenshots).dump();
    const long long size = static_cast<long long>(s.size);
    // The line break keeps the last word of the name from running into the first word of the
    // description.
    const std::string search = fold(m.name + "\n" + s.description);
    const std::string name_key = fold(m.name);
    long long listing = 0;
    // The values bind by position, so the `use` calls must keep the order of the placeholders.
    // They bind to the variables themselves, which must live until the statement has run.
    // `submitted` and `updated` both start at `call.now`.
    call.sql << "INSERT INTO listings (pack_id, name, version, kind, description, engine, licence, credits, own_work,"
                " recipes, requires, conflicts, screenshots, url, sha256, size, author_id, status, submitted, updated,"
                " search, name_key) VALUES (:p, :n, :v, :k, :d, :e, :l, :c, :o, :r, :rq, :cf, :sc, :u, :h, :s, :a,"
                " 'pending', :t1, :t2, :se, :nk) RETURNING listing",
        soci::use(m.id), soci::use(m.name), soci::use(m.version), soci::use(kind), soci::use(s.description),
        soci::use(m.engine), soci::use(d.licence), soci::use(d.credits), soci::use(own_work), soci::use(recipes),
        soci::use(requires_), soci::use(conflicts), soci::use(screenshots), soci::use(s.url), soci::use(s.sha256),
        soci::use(size), soci::use(call.account->id), soci::use(call.now), soci::use(call.now), soci::use(search),
        soci::use(name_key), soci::into(listing);
    tr.commit();
    return http::json_answer(201, {{"listing", listing}});
}

}  // namespace zvk_store::routes
