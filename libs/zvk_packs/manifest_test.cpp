/*
 * Tests for the manifest: its text form, the reader's rules and defaults, the order of the checks
 * in `validate`, the engine requirement, the id rule and the sharing declaration. Most tests start
 * from `Manifest::make` or from text given to `Manifest::parse`, then compare whole manifests or
 * exact error texts. Table tests loop over rows and stream the row's input into the failure
 * message, so a broken row can be told from its neighbours. Several expectations depend on
 * `engine_version` being "0.1.4" and change with it.
 */
#include "zvk_packs/manifest.hpp"

#include <gtest/gtest.h>

namespace zvk_packs {
namespace {

// The exact bytes `to_text` has to give for `full()`. A filled list takes one line per item with a
// trailing comma, while an empty one stays "[]" on its own line. The raw string starts right at
// "Pack(" and its last line break is part of the expected text.
const char* full_text = R"(Pack(
    id: "ann.hd",
    name: "HD",
    version: "1.2.0",
    authors: [
        "Ann",
        "Bo",
    ],
    description: "Sharper \"hoops\"",
    kind: Gameplay,
    engine: ">=0.1",
    source: Some("https://example.org/hd"),
    requires: [],
    conflicts: [
        "x.y",
    ],
    declaration: Some(Declaration(
        own_work: true,
        recipes: false,
        licence: "CC-BY-4.0",
        credits: "",
    )),
)
)";

// The manifest that `full_text` spells out; the two have to be changed together. `requires_` is
// left empty on purpose of coverage: it gives the "requires: []" line beside the filled
// `conflicts`.
Manifest full() {
    Manifest m = Manifest::make("ann.hd", "HD");
    m.version = "1.2.0";
    m.authors = {"Ann", "Bo"};
    m.description = "Sharper \"hoops\"";
    m.kind = Kind::Gameplay;
    m.engine = ">=0.1";
    m.source = "https://example.org/hd";
    m.conflicts = {"x.y"};
    m.declaration = Declaration{true, false, "CC-BY-4.0", ""};
    return m;
}

// The text is compared first, then read back, so an escaping mistake shows in the exact form and a
// reading mistake in the second comparison. The quotes inside the description exercise the escapes
// both ways.
TEST(Manifest, TextFormIsExactAndReadsBack) {
    const Manifest m = full();
    EXPECT_EQ(m.to_text(), full_text);
    auto back = Manifest::parse(m.to_text());
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, m);
}

// An absent `source` is still written, as "None", while an absent `declaration` leaves no trace in
// the text. The search for "declaration" works because neither the id nor the name contains that
// word.
TEST(Manifest, NewManifestDefaultsAndRoundTrip) {
    const Manifest m = Manifest::make("author.pack", "My pack");
    EXPECT_EQ(m.version, "0.1.0");
    EXPECT_EQ(m.engine, ">=0.1.4");
    EXPECT_EQ(m.kind, Kind::Visual);
    EXPECT_FALSE(m.source);
    EXPECT_FALSE(m.declaration);
    const std::string text = m.to_text();
    EXPECT_TRUE(text.starts_with("Pack(\n"));
    EXPECT_TRUE(text.ends_with("\n)\n"));
    EXPECT_NE(text.find("\n    source: None,\n"), std::string::npos);
    EXPECT_EQ(text.find("declaration"), std::string::npos);
    EXPECT_NE(text.find("\n    authors: [],\n"), std::string::npos);
    auto back = Manifest::parse(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, m);
}

// Id, name and version are enough, and the record may go without its name. A missing `engine`
// reads as blank, which fits this build; the ">=0.1.4" of `make` is not applied to files.
TEST(Manifest, MinimalFileTakesDefaults) {
    auto m = Manifest::parse(R"((id: "a.b", name: "N", version: "1.0.0"))");
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(m->kind, Kind::Visual);
    EXPECT_EQ(m->engine, "");
    EXPECT_TRUE(m->fits_engine());
    EXPECT_FALSE(m->source);
    EXPECT_FALSE(m->declaration);
    EXPECT_TRUE(m->authors.empty());
    EXPECT_TRUE(m->requires_.empty());
    EXPECT_TRUE(m->conflicts.empty());
    EXPECT_EQ(m->description, "");
}

TEST(Manifest, ReadingRules) {
    // Unknown fields are read and dropped on writing; options and record
    // names as the reader allows.
    auto m = Manifest::parse(R"(Pack(homepage: "h", version: "1.0.0", name: "N", id: "a.b",
        source: None, requires: ["c.d"], declaration: Some((own_work: false))))");
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(m->requires_, std::vector<std::string>{"c.d"});
    ASSERT_TRUE(m->declaration);
    // Writing `own_work: false` alone equals a default `Declaration`, so the other three fields
    // fall back to false and empty text.
    EXPECT_EQ(*m->declaration, Declaration{});
    EXPECT_EQ(m->to_text().find("homepage"), std::string::npos);

    struct Case {
        const char* text;
        const char* error_holds;
    };
    // Each text breaks one rule of the reader. `own_work` has to be present even though its
    // default is false, as the row with just a licence shows. The last row is an unclosed record;
    // its empty `error_holds` is found in any text, so that row pins the failure and its place but
    // not the wording.
    const Case cases[] = {
        {R"(Pack(id: "a.b", name: "N"))", "missing field `version`"},
        {R"(Pack(id: "a.b", version: "1.0.0"))", "missing field `name`"},
        {R"(Manifest(id: "a.b", name: "N", version: "1.0.0"))", "expected struct Pack"},
        {R"(Pack(id: "a.b", id: "c.d", name: "N", version: "1.0.0"))", "duplicate field `id`"},
        {R"(Pack(id: "a.b", name: "N", version: "1.0.0", kind: Sound))", "unknown variant `Sound`"},
        {R"(Pack(id: "a.b", name: "N", version: 1))", "expected a string"},
        {R"(Pack(id: "a.b", name: "N", version: "1.0.0", declaration: Some(Statement(own_work: true))))",
         "expected struct Declaration"},
        {R"(Pack(id: "a.b", name: "N", version: "1.0.0", declaration: Some((licence: "x"))))",
         "missing field `own_work`"},
        {R"(Pack(id: "a.b", name: "N", version: "1.0.0")", ""},
    };
    // The texts each fit on one line, so the place in the error has to begin with "1:" at offset
    // 0.
    for (const Case& c : cases) {
        auto bad = Manifest::parse(c.text);
        ASSERT_FALSE(bad) << c.text;
        EXPECT_NE(bad.error().text().find(c.error_holds), std::string::npos) << bad.error().text();
        // Reader errors carry their place in the text.
        EXPECT_EQ(bad.error().text().find("1:"), 0u) << bad.error().text();
    }
    // A manifest that reads but fails a check gives the check's text alone.
    auto blank = Manifest::parse(R"((id: "a.b", name: " ", version: "1.0.0"))");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().text(), "no name");
}

// The row with "Bad", a blank name, "x" and "y" breaks all four checks and has to report the id,
// which shows that the id is tested first. The id is quoted and escaped in the error, so a line
// feed in it appears as a backslash and "n". ">=0.2" is valid here although this build does not
// satisfy it: `validate` asks whether the requirement can be read, `fits_engine` whether it is
// met.
TEST(Manifest, ValidateRunsChecksInOrder) {
    const std::string id_rule = " is not author.name (a-z, 0-9, - and _, parts joined by dots)";
    struct Case {
        std::string id, name, version, engine;
        std::string error;  // empty: valid; "~" prefix: the error starts with the rest
    };
    // Names count as blank for Unicode spaces too (U+3000), and an engine of spaces passes like an
    // empty one. A version is not trimmed, so " 1.0.0" fails, and it needs three numbers without
    // leading zeros.
    const Case cases[] = {
        {"author.pack", "N", "1.0.0", "", ""},
        {"author.pack", "N", "1.0.0-rc.1+linux", "   ", ""},
        {"author.pack", "N", "1.0.0", ">=0.2", ""},
        {"Pack", "N", "1.0.0", "", "id \"Pack\"" + id_rule},
        {"", "N", "1.0.0", "", "id \"\"" + id_rule},
        {"a\"b\\c\n", "N", "1.0.0", "", "id \"a\\\"b\\\\c\\n\"" + id_rule},
        {"Bad", "   ", "x", "y", "id \"Bad\"" + id_rule},
        {"author.pack", "   ", "1.0.0", "", "no name"},
        {"author.pack", "\u3000\t", "1.0.0", "", "no name"},
        {"author.pack", "N", "1.0", "", "~version \"1.0\": "},
        {"author.pack", "N", " 1.0.0", "", "~version \" 1.0.0\": "},
        {"author.pack", "N", "01.0.0", "", "~version \"01.0.0\": "},
        {"author.pack", "N", "1.0.0", "banana", "~engine \"banana\": "},
    };
    for (const Case& c : cases) {
        Manifest m = Manifest::make(c.id, c.name);
        m.version = c.version;
        m.engine = c.engine;
        auto ok = m.validate();
        if (c.error.empty()) {
            // The streamed part is evaluated when the expectation fails, so `error()` is not
            // called on a valid result.
            EXPECT_TRUE(ok) << c.id << ": " << ok.error().text();
        } else if (c.error[0] == '~') {
            ASSERT_FALSE(ok) << c.version << c.engine;
            EXPECT_TRUE(ok.error().text().starts_with(c.error.substr(1))) << ok.error().text();
            // `c.error` still has its "~", so the text must run at least two characters past the
            // prefix. For version "1.0" the prefix has 15 characters and the text needs 17 or
            // more.
            EXPECT_GT(ok.error().text().size(), c.error.size()) << "the reader's reason follows";
        } else {
            ASSERT_FALSE(ok) << c.id;
            EXPECT_EQ(ok.error().text(), c.error);
        }
    }
}

// Tested against 0.1.4: a bare "0.1" accepts any 0.1 release, "~0.1.2" accepts 0.1.2 up to but not
// including 0.2, and a comma means both parts must hold, so ">=0.1, <0.1.3" fails on its second
// part. "banana" cannot be read and so does not fit. The "=0.1.4" row flips with any change of
// `engine_version`.
TEST(Manifest, FitsEngine) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},       {"  ", true},     {">=0.1", true},   {"0.1", true},    {"=0.1.4", true},
        {"~0.1.2", true}, {"*", true},      {"^0.2", false},   {">=0.2", false}, {"<0.1.4", false},
        {"banana", false}, {">=0.1, <0.1.3", false}, {"0.1.x", true},
    };
    for (const auto& [engine, fits] : cases) {
        Manifest m = Manifest::make("a.b", "N");
        m.engine = engine;
        EXPECT_EQ(m.fits_engine(), fits) << engine;
    }
}

// Digits alone make a valid part ("0.9"), and more than two parts are fine. A dot at either end or
// two in a row leaves an empty part. The bytes C3 A9 are a UTF-8 letter outside a-z.
TEST(Manifest, IdRule) {
    const std::pair<const char*, bool> cases[] = {
        {"author.pack", true}, {"a.b.c", true},   {"a-1.b_2", true}, {"0.9", true},     {"word", false},
        {"Author.pack", false}, {"a..b", false},  {".a.b", false},   {"a.b.", false},   {"", false},
        {".", false},          {"a.b c", false},  {"\xc3\xa9.b", false}, {"a/b.c", false},
    };
    for (const auto& [id, valid] : cases)
        EXPECT_EQ(valid_id(id), valid) << id;
}

// The own-work statement is asked for before the licence, and a licence of blanks counts as
// missing. `recipes` set to false and empty credits are not reported, as the row with just "MIT"
// shows.
TEST(Manifest, DeclarationMissingReportsFirstPart) {
    const std::string own = "the statement that everything in it is the authors' own work is not ticked";
    struct Case {
        Declaration d;
        std::optional<std::string> missing;
    };
    const Case cases[] = {
        {{false, false, "", ""}, own},
        {{false, true, "MIT", "all mine"}, own},
        {{true, false, " ", ""}, "no licence"},
        {{true, false, "", "x"}, "no licence"},
        {{true, false, "MIT", ""}, std::nullopt},
        {{true, true, "CC0", "everyone"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.d.missing(), c.missing) << c.d.licence;
}

// The order of authors counts, and a declaration holding defaults differs from no declaration at
// all.
TEST(Manifest, EqualityIsFieldByField) {
    Manifest a = Manifest::make("a.b", "N");
    a.authors = {"x", "y"};
    Manifest b = a;
    EXPECT_EQ(a, b);
    b.authors = {"y", "x"};
    EXPECT_NE(a, b);
    b = a;
    b.declaration = Declaration{};
    EXPECT_NE(a, b);
    a.declaration = Declaration{};
    EXPECT_EQ(a, b);
    a.declaration->credits = "c";
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace zvk_packs
