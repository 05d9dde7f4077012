// The spoken commentary of the synthetic game data: the commentators "ZQ"
// and "XQ" of a match at an ordinary stadium and the front end's "Chal",
// each a few speech banks of clips said by a synthetic voice, and the two
// event files that build their sentences.

#include <string>
#include <vector>

#include "testing/audio_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/crowd_tables.hpp"
#include "testing/speech_voice.hpp"
#include "testing/speech_writer.hpp"

namespace zvk_testing::game_data {
namespace {

namespace ws = zvk_testing::speech;
namespace sd = zvk_testing::sound_data;

// Bank keys that the event files' parts ask for.
constexpr std::uint16_t kPhrases = 1;
// All team banks share this key; their subject, the team code, tells them apart.
constexpr std::uint16_t kTeam = 2;

// A clip's text and its tag bytes.
struct Said {
    // There is one tag byte for each of the bank's slots, in slot order.
    std::string text;
    std::vector<std::uint8_t> tags;
};

// One bank: its `.hdr` under "Audio/English/hdr/{code}/" and its clips'
// audio, with the table itself as the entry's sentence block.
void put_bank(Sink& sink, std::vector<sd::SpeechFile>& entries, const std::string& code, const std::string& name,
              ws::Bank bank, const std::vector<Said>& clips, const voice::Voice& voice) {
    std::vector<std::vector<std::uint8_t>> streams;
    std::uint32_t block = 0;
    for (const Said& s : clips) {
        streams.push_back(voice::spoken(s.text, voice));
        // Clips are addressed by their first 256-byte block, not by byte. A stream of 600 bytes
        // takes three blocks, so the next clip starts three further on.
        bank.clips.push_back({static_cast<std::uint16_t>(block), s.tags});
        block += static_cast<std::uint32_t>((streams.back().size() + 255) / 256);
    }
    // The end is the block after the last clip. It is held in 16 bits like the clip starts, so one
    // bank must stay below 65536 blocks, about 16 MB of speech. It has to be set before the table
    // is written.
    bank.end = static_cast<std::uint16_t>(block);
    const auto table = ws::write_bank(bank);
    // The entry and the `.hdr` get the same table bytes, so both describe the same clips.
    entries.push_back({code, name + ".dat", sd::speech_entry(streams, table)});
    // The file's own name uses slashes, while the data path stored inside the header uses
    // backslashes.
    sink.put("Audio/English/hdr/" + code + "/" + name + ".hdr",
             audio::write_hdr("Audio\\English\\dat\\" + code + "\\" + name + ".dat", table));
}

// The place of a list becomes the tag of its clips: the third list gets tag 2, which is Goal.
// Lists must therefore follow the order of the class enum, and an empty list still holds its
// number.
std::vector<Said> phrases(const std::vector<std::vector<std::string>>& by_class) {
    std::vector<Said> out;
    for (std::size_t c = 0; c < by_class.size(); ++c)
        for (const auto& text : by_class[c]) out.push_back({text, {static_cast<std::uint8_t>(c)}});
    return out;
}

// A player's place in `players` is the number the clip is tagged with, so reordering the names
// changes who is spoken of.
struct Team {
    std::uint16_t code;  // the commentary team code
    std::string bank;
    std::vector<std::string> names;    // how the team is called
    std::vector<std::string> players;  // chasers, beaters, keeper, seeker
};

// Built on the first call and then shared by reference, so each commentator gets banks for the
// same four teams.
const std::vector<Team>& teams() {
    static const std::vector<Team> all = {
        {6, "England", {"England", "the English"}, {"Ashby", "Barrow", "Coyle", "Denton", "Elford", "Farrell", "Gilmore"}},
        {8, "France", {"France", "the French side"}, {"Amiel", "Berthon", "Caron", "Dufour", "Esnault", "Fabre", "Giraud"}},
        {1, "Carrow", {"Carrow", "the Carrow side"}, {"Mallon", "Nairn", "Ogilvy", "Pryce", "Quayle", "Rennie", "Strachan"}},
        {4, "Vask", {"Vask", "the Vask team"}, {"Tallis", "Ulric", "Varga", "Wendt", "Xaver", "Yusko", "Zoran"}},
    };
    return all;
}

// Match phrases by class, the tag of their bank's one slot.
enum Class : std::uint8_t { Welcome, Pass, Goal, Attack, Save, End, Result, Seeker, Filler, Catch };

// Writes five banks for one commentator: a general one of phrases by class, then one for each
// team. `lines` needs a list for each Class value, in that order, because the match events pick
// phrases by class number alone.
void put_commentator(Sink& sink, std::vector<sd::SpeechFile>& entries, const std::string& code,
                     const voice::Voice& voice, const std::vector<std::vector<std::string>>& lines) {
    ws::Bank gen;
    gen.key = kPhrases;
    gen.slots = 1;
    gen.history = 8;
    put_bank(sink, entries, code, code + "Gen", gen, phrases(lines), voice);
    for (const Team& team : teams()) {
        ws::Bank bank;
        bank.key = kTeam;
        bank.subject = team.code;
        bank.slots = 2;  // 0 the team's name, 1 a player; then the player's bit
        bank.history = 3;
        std::vector<Said> clips;
        // The second tag is 7 for a team's name, outside the seven player numbers 0 to 6 that the
        // mask 0x7F covers.
        for (const auto& n : team.names) clips.push_back({n, {0, 7}});
        for (std::size_t p = 0; p < team.players.size(); ++p)
            clips.push_back({team.players[p], {1, static_cast<std::uint8_t>(p)}});
        put_bank(sink, entries, code, code + team.bank, bank, clips, voice);
    }
}

// Parts: a phrase of one class, the team named by the code in argument
// `arg`, a player of that team whose bits are in argument `bits`.
ws::Part phrase(Class c) { return {kPhrases, 0, 0, {{1u << c, 0, {}}}}; }
// Bit n of a mask admits tag n, so 0x1 keeps the clips whose first tag is 0, the names of the
// team.
ws::Part team_name(std::uint8_t arg) { return {kTeam, arg, 1, {{0x1, 0, {}}}}; }
// 0x2 keeps first tag 1, the players, and 0x7F allows all seven of them before the bits in the
// argument choose. With team code 6 and bits 0x04 the clip tagged 2 is said, "Coyle".
ws::Part player(std::uint8_t arg, std::uint8_t bits) { return {kTeam, arg, 1, {{0x2, 0, {}}, {0x7F, bits, {}}}}; }

// Parts are spoken in the order given, so the caller's order is the word order of the sentence.
ws::Variant sentence(std::vector<ws::Part> parts, std::uint8_t weight = 1) {
    ws::Variant v;
    v.weight_code = weight;
    v.parts = std::move(parts);
    return v;
}

// Fills in the fields that each event has. Chance, repeats, flags, mentions, conditions and
// follow-ups keep the defaults of ws::Event unless the caller sets them on the result.
ws::Event event(std::uint16_t id, std::string name, std::uint16_t priority, std::uint8_t arguments,
                std::vector<ws::Variant> variants) {
    ws::Event e;
    e.id = id;
    e.name = std::move(name);
    e.priority = priority;
    e.arguments = arguments;
    e.variants = std::move(variants);
    return e;
}

// Builds the events of a match, each with one or more alternative sentences made of phrase, team
// and player parts. These sentences are shared by the commentators, who differ only in their clips
// and voice. An event with extra settings is kept in a local first, since push_back stores a copy
// and later changes to the local would be lost.
std::vector<ws::Event> match_events() {
    std::vector<ws::Event> out;
    out.push_back(event(0, "INTRO_WELCOME", 9, 4, {sentence({phrase(Welcome)}, 3), sentence({phrase(Filler), phrase(Welcome)})}));
    // The second sentence puts the team before the phrase: team code 8 in argument 2 can give
    // "France", then "Nice pass".
    ws::Event pass = event(3, "PASS_PLAY", 2, 6,
                           {sentence({phrase(Pass)}, 2), sentence({team_name(2), phrase(Pass)})});
    pass.chance = 60;
    pass.max_repeats = 2;
    out.push_back(pass);
    // The scorer is named only while not mentioned lately.
    ws::Event goal = event(4, "GOAL_SCORED", 8, 4,
                           {sentence({phrase(Goal), player(2, 3)}, 3), sentence({phrase(Goal), team_name(2)}, 2),
                            sentence({phrase(Goal)})});
    goal.flags = 0x20;
    // The middle number is the argument that player(2, 3) takes its bits from. PLAYER_ON_BALL
    // follows the same pattern with 4, so change the two together.
    goal.mentions = {{1, 3, 0}};
    // Only the first sentence names the player, so only it carries the mention test; the other two
    // remain to be said when it is ruled out. If the sentences are reordered, this index must
    // follow.
    goal.variants[0].mention_mask = 0x80;
    goal.variants[0].mention_bits = 0x80;
    // 15 is the id of GOAL_REACTION further down; renumbering that event means changing it here
    // too.
    goal.follow_ups = std::vector<std::uint16_t>{15};
    out.push_back(goal);
    ws::Event involved = event(5, "PLAYER_ON_BALL", 3, 5, {sentence({player(3, 4)}, 2), sentence({player(3, 4), phrase(Attack)})});
    involved.chance = 50;
    involved.max_repeats = 2;
    involved.mentions = {{1, 4, 0}};
    out.push_back(involved);
    out.push_back(event(7, "BALL_LOOSE", 2, 6, {sentence({phrase(Attack)})}));
    out.push_back(event(8, "FIRST_POSSESSION", 6, 0, {sentence({phrase(Filler), phrase(Attack)})}));
    out.push_back(event(9, "KEEPER_CATCH", 5, 4, {sentence({phrase(Save)}), sentence({player(1, 2), phrase(Save)})}));
    ws::Event over = event(13, "MATCH_OVER", 10, 0, {sentence({phrase(End)})});
    over.flags = 0x04;
    out.push_back(over);
    out.push_back(event(14, "RESTART_POSSESSION", 4, 5, {sentence({player(4, 5), phrase(Attack)})}));
    ws::Event reaction = event(15, "GOAL_REACTION", 7, 9, {sentence({phrase(Filler), phrase(Goal)})});
    reaction.chance = 70;
    out.push_back(reaction);
    out.push_back(event(16, "INTRO_TEAMS", 8, 2, {sentence({phrase(Welcome)})}));
    out.push_back(event(20, "INTRO_FILLER", 1, 1, {sentence({phrase(Filler)})}));
    // The catch that ends the match, for the side that leads: said before
    // the result, which follows it.
    out.push_back(event(21, "WHISKET_CAUGHT", 11, 4, {sentence({phrase(Catch), team_name(1)}, 2), sentence({phrase(Catch)})}));
    out.push_back(event(22, "SEEKER_LEAD", 5, 4, {sentence({phrase(Seeker), team_name(1)})}));
    out.push_back(event(23, "KEEPER_SAVE", 5, 4, {sentence({phrase(Save)})}));
    out.push_back(event(24, "SEEKER_SPOTTED", 6, 4, {sentence({phrase(Seeker)})}));
    out.push_back(event(30, "TURNOVER", 3, 4, {sentence({phrase(Attack)})}));
    // The phrase comes before the team because lines such as "Victory for" run straight on into
    // the name, here from argument 3.
    ws::Event result = event(31, "MATCH_RESULT", 10, 6, {sentence({phrase(Result), team_name(3)})});
    result.flags = 0x04;
    out.push_back(result);
    out.push_back(event(35, "SPECIAL_MOVE", 6, 4, {sentence({player(2, 3), phrase(Pass)})}));
    out.push_back(event(44, "CHASER_RUN", 3, 3, {sentence({player(1, 2), phrase(Attack)})}));
    return out;
}

// Front-end phrases by class.
enum FeClass : std::uint8_t { Greeting, WellDone, TryAgain, Briefing, Menu };

// Builds the front end's events. They ask for the same bank key as the match phrases but count
// classes by FeClass, so they make sense only with the "Chal" bank: class 1 is WellDone here and
// Pass in a match.
std::vector<ws::Event> frontend_events() {
    // Taking an FeClass keeps a match Class from being passed by mistake, as one enum does not
    // convert to the other.
    const auto fe = [](FeClass c) { return ws::Part{kPhrases, 0, 0, {{1u << c, 0, {}}}}; };
    std::vector<ws::Event> out;
    out.push_back(event(9, "FE_MENU_REMARK", 2, 2, {sentence({fe(Menu)})}));
    out.push_back(event(10, "FE_MENU_SELECT", 2, 2, {sentence({fe(Menu)}), sentence({fe(Greeting)})}));
    out.push_back(event(11, "FE_CHALLENGE_BRIEFING", 5, 3, {sentence({fe(Briefing)})}));
    // Results: the first value's bits tell a good result from a poor one.
    ws::Event results = event(12, "FE_CHALLENGE_RESULT", 6, 2, {sentence({fe(WellDone)}), sentence({fe(TryAgain)})});
    results.conditions = {{1, 0, 0}};
    // The two masks share no bit and together cover 0x3F, the lowest six bits. A value with one of
    // those bits set thus fits exactly one sentence: 0x08 is in 0x29 and gives "Well done", 0x10
    // is in 0x16 and gives "Try again".
    results.variants[0].masks = {0x29};
    results.variants[1].masks = {0x16};
    out.push_back(results);
    out.push_back(event(15, "FE_MENU_CONFIRM", 3, 3, {sentence({fe(Greeting)})}));
    return out;
}

// Takes the events by value so that they can be moved into the file; a failed write is kept by the
// sink and not reported here.
void put_events(Sink& sink, const std::string& path, std::vector<ws::Event> events) {
    ws::EventFile file;
    file.events = std::move(events);
    sink.put(path, ws::write_evt(file).bytes);
}

}  // namespace

// Sends headers and event files to the sink and hands the audio back as entries for the caller to
// store. There are 21 entries: five for each of four commentators and one for the front end. They
// are returned even if a write failed, so the sink's status has to be checked separately.
std::vector<sd::SpeechFile> write_speech_banks(Sink& sink) {
    std::vector<sd::SpeechFile> entries;
    // The ten lists run from Welcome to Catch in the order of Class. A list may hold any number of
    // clips, but leaving one out would shift every later class by one.
    put_commentator(sink, entries, "ZQ", {118.0, 96.0, 1.0, 0},
                    {{"Hello and welcome", "Welcome to the match", "Good evening, everyone"},
                     {"Nice pass", "A long ball forward", "Quick pass inside", "Across the pitch"},
                     {"Goal!", "He scores!", "What a goal!", "Straight through the hoop!"},
                     {"On the ball", "Moving forward now", "Looking for an opening", "Takes it on"},
                     {"Great save", "Safe hands", "Caught cleanly"},
                     {"And that is the end of the match", "It is all over"},
                     {"A fine win for", "Victory for"},
                     {"The seekers are racing", "He has seen it"},
                     {"Well, well", "And now", "Here we go"},
                     {"He has caught the Whisket for", "Caught it! That wins it"}});
    // The lists are shorter than the first commentator's, which is fine: events choose by class
    // and never by a clip's position.
    put_commentator(sink, entries, "XQ", {142.0, 118.0, 1.08, -1},
                    {{"Thank you, and hello", "A big crowd tonight"},
                     {"Lovely ball", "Out to the wing", "Played in early"},
                     {"Goal!", "In it goes!", "Oh, what a finish!"},
                     {"Driving on", "Pressure now", "Into the attack"},
                     {"Well kept", "Kept out"},
                     {"There goes the whistle", "The match is over"},
                     {"Well deserved for", "A win for"},
                     {"Look at the seekers", "He is after it"},
                     {"Yes indeed", "Oh my", "Right then"},
                     {"The Whisket is caught, and it goes to", "There it is, in his hand"}});
    // The pair of the two home stadiums.
    put_commentator(sink, entries, "QZ", {104.0, 88.0, 0.96, 1},
                    {{"Welcome to the home of the game", "Good evening from the home ground"},
                     {"Fine pass", "Sent long"},
                     {"Goal!", "Through it goes!"},
                     {"Carrying it on", "Into space"},
                     {"Saved", "Held on to it"},
                     {"That is full time", "All over here"},
                     {"The winners are", "Victory goes to"},
                     {"The seekers are away", "Has he seen it?"},
                     {"Well now", "There we are"},
                     {"Caught! The match goes to", "He has it!"}});
    // Lines of the Result class are followed by a team's name, and Catch lines can be too, so
    // their wording has to read well with one after it.
    put_commentator(sink, entries, "XJ", {150.0, 124.0, 1.04, 0},
                    {{"Hello everyone", "What a night for it"},
                     {"Good ball", "Played wide"},
                     {"Goal!", "Scored!"},
                     {"Pushing on", "Building now"},
                     {"Good stop", "Kept out well"},
                     {"There is the whistle", "Finished"},
                     {"Congratulations to", "Well played"},
                     {"The race is on", "Look up there"},
                     {"Indeed", "Quite so"},
                     {"The Whisket is taken by", "Got it at last"}});
    // The front end has this one bank and no team banks, so its sentences use phrases only. The
    // five lists below follow FeClass, from Greeting to Menu.
    ws::Bank chal;
    chal.key = kPhrases;
    chal.slots = 1;
    chal.history = 4;
    put_bank(sink, entries, "Chal", "ChalFE", chal,
             phrases({{"Welcome to the training ground", "Hello again"},
                      {"Well done", "A superb result", "Excellent flying"},
                      {"Try again", "Not quite"},
                      {"Here is your next challenge", "Fly through every ring", "Beat the clock", "Watch the beaters"},
                      {"Choose your team", "Pick a stadium", "Ready when you are"}}),
             {160.0, 130.0, 1.12, 0});
    // Match and front-end events go to separate files, which lets both reuse ids: 9 is
    // KEEPER_CATCH in the first and FE_MENU_REMARK in the second.
    put_events(sink, "Audio/SpchCmn/Game/Events.evt", match_events());
    sink.put_text("root/CCSCLI/CSCrowd.cli", kCrowdTables);
    put_events(sink, "Audio/SpchCmn/FE/Events.evt", frontend_events());
    return entries;
}

}  // namespace zvk_testing::game_data
