// The agent configuration commands on a profile in a temporary folder, with no agent server
// running; the relaunch of a running server is tested against the real one in agent_server_test.
#include "core/agent_files/session_sync.h"
#include "core/agent_files/skills.h"
#include "core/environment/runtime_paths.h"
#include "core/workspace/locations.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::read_text;
using testing::write_text;

// A success gives compact JSON and a failure gives the bare error text, so one string comparison
// covers both outcomes. A string value keeps its JSON quotes, which sets the answer "full" with
// quotes apart from an error sentence without them. A command that returns nothing reads as null.
std::string answer_text(Result<Json> const& answer) {
    return answer ? to_compact_json(*answer) : answer.error().text();
}

// The path methods only build names under the harness's app data folder and create nothing, so a
// test that needs a file on disk writes it first. Goals and Skills build on this type and add
// their own paths and calls.
struct Profile {
    CommandHarness harness;
    fs::path config_dir() const { return harness.app_data_dir() / "runtime/xdg-config/opencode"; }
    fs::path config() const { return config_dir() / "opencode.json"; }
    fs::path memory() const { return config_dir() / "MEMORY.md"; }
    std::string call(std::string_view command, Json payload = Json::object()) {
        return answer_text(harness.call(command, std::move(payload)));
    }
};

// Identifies the file that holds the text: a replacement through a rename gives a new inode.
ino_t inode_of(fs::path const& path) {
    // Use this on a file known to exist: a failed stat gives 0, and two failures would compare
    // equal.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The last check covers all the calls before it: neither the four getters nor the failed removal
// may create the file as a side effect.
TEST(AgentSettings, getters_answer_defaults_without_a_configuration_file) {
    Profile profile;
    EXPECT_EQ(profile.call("get_agent_models"), "{}");
    EXPECT_EQ(profile.call("get_agent_variants"), "{}");
    EXPECT_EQ(profile.call("get_approval_mode"), "\"approve\"");
    EXPECT_EQ(profile.call("get_memory_enabled"), "false");
    // With no file a getter falls back to a default, but a removal has nothing to work on and
    // reports an error.
    EXPECT_EQ(profile.call("remove_config_entry", {{"section", "mcp"}, {"key", "x"}}),
              "no global OpenCode config found");
    EXPECT_FALSE(fs::exists(profile.config()));
}

TEST(AgentSettings, model_setter_writes_only_a_changed_text_in_the_canonical_form) {
    Profile profile;
    EXPECT_EQ(profile.call("set_agent_model", {{"agent", "plan"}, {"model", "a/b"}}), "null");
    // The canonical form has two-space indentation and no newline at the end. Starting from no
    // file, the setter also creates the enclosing agent and plan objects.
    EXPECT_EQ(read_text(profile.config()),
              "{\n  \"agent\": {\n    \"plan\": {\n      \"model\": \"a/b\"\n    }\n  }\n}");
    EXPECT_EQ(profile.call("set_agent_model", {{"agent", "build"}, {"model", "c/d"}}), "null");
    // The answer lists build before plan although plan was set first, so the order of the answer
    // is not the order of the calls.
    EXPECT_EQ(profile.call("get_agent_models"), R"({"build":"c/d","plan":"a/b"})");

    // The same setting on a file already in the canonical form leaves the file itself alone.
    ino_t const before = inode_of(profile.config());
    EXPECT_EQ(profile.call("set_agent_model", {{"agent", "plan"}, {"model", "a/b"}}), "null");
    // Comparing the text would prove nothing here, since a rewrite would give the same bytes. The
    // unchanged inode shows that no replacement took place.
    EXPECT_EQ(inode_of(profile.config()), before);

    // A file with comments is rewritten by the same call.
    write_text(profile.config(), "// mine\n{\"agent\": {\"plan\": {\"model\": \"a/b\",},},}");
    // The model is the same as before, yet the file is written, because the setter compares the
    // resulting text and not the setting. The comment and the trailing commas are accepted on
    // reading and are gone afterwards.
    EXPECT_EQ(profile.call("set_agent_model", {{"agent", "plan"}, {"model", "a/b"}}), "null");
    EXPECT_EQ(read_text(profile.config()),
              "{\n  \"agent\": {\n    \"plan\": {\n      \"model\": \"a/b\"\n    }\n  }\n}");

    // This call takes plan's model away. The build entry went when the file was overwritten above,
    // so the getter then answers an empty object. The variant set next is stored apart from the
    // model and does not bring one back.
    EXPECT_EQ(profile.call("set_agent_model", {{"agent", "plan"}, {"model", ""}}), "null");
    EXPECT_EQ(profile.call("set_agent_variant", {{"agent", "plan"}, {"variant", "high"}}), "null");
    EXPECT_EQ(profile.call("get_agent_models"), "{}");
    EXPECT_EQ(profile.call("get_agent_variants"), R"({"plan":"high"})");
}

TEST(AgentSettings, a_configuration_that_is_not_text_is_never_replaced) {
    Profile profile;
    // The byte 0xff cannot occur in UTF-8. The braces and quotes around it are well formed, so the
    // encoding is the one thing that stops the commands.
    std::string const bytes = "{\"agent\": {}, \"x\": \"\xff\"}";
    write_text(profile.config(), bytes);
    // Each of these commands reads the file, changes it and writes it back. The bytes are compared
    // after each command, so a failure names the one that touched the file.
    for (auto const& [command, payload] : std::vector<std::pair<std::string, Json>>{
             {"set_agent_model", {{"agent", "plan"}, {"model", "a/b"}}},
             {"set_approval_mode", {{"mode", "full"}}},
             {"set_memory_enabled", {{"enabled", true}}},
             {"configure_opencode", {{"provider", "p"}, {"apiKey", "k"}, {"model", "p/m"}}}}) {
        EXPECT_EQ(profile.call(command, payload),
                  "could not read the agent configuration: it is not UTF-8 text")
            << command;
        EXPECT_EQ(read_text(profile.config()), bytes) << command;
    }
    // Reading is more lenient than writing: the getter falls back to the default mode on the same
    // file that makes the setters refuse.
    EXPECT_EQ(profile.call("get_approval_mode"), "\"approve\"");
}

TEST(AgentSettings, approval_mode_memory_switch_and_provider_answer_the_file_without_a_server) {
    Profile profile;
    // The commands answer the file's path as a JSON string, so the quotes are added by hand. This
    // holds as long as the temporary path has no character that JSON escapes.
    std::string const path = '"' + profile.config().string() + '"';
    // Mode names are matched with their case, and the check comes before any write: the file still
    // does not exist afterwards.
    EXPECT_EQ(profile.call("set_approval_mode", {{"mode", "Approve"}}), "unknown approval mode \"Approve\"");
    EXPECT_FALSE(fs::exists(profile.config()));
    EXPECT_EQ(profile.call("set_approval_mode", {{"mode", "full"}}), path);
    EXPECT_EQ(profile.call("get_approval_mode"), "\"full\"");

    EXPECT_EQ(profile.call("set_memory_enabled", {{"enabled", true}}), "null");
    EXPECT_EQ(profile.call("get_memory_enabled"), "true");
    ino_t const before = inode_of(profile.config());
    EXPECT_EQ(profile.call("set_memory_enabled", {{"enabled", true}}), "null");
    EXPECT_EQ(inode_of(profile.config()), before) << "an unchanged switch writes nothing";

    // The provider always goes to opencode.json, also beside an opencode.jsonc.
    write_text(profile.config_dir() / "opencode.jsonc", "{}");
    EXPECT_EQ(
        profile.call("configure_opencode", {{"provider", "acme"}, {"apiKey", "k"}, {"model", "acme/m"}}),
        path);
    EXPECT_EQ(read_text(profile.config_dir() / "opencode.jsonc"), "{}");
    // Only the provider's name is looked for, so this test does not fix the layout of the
    // provider's entry.
    EXPECT_NE(read_text(profile.config()).find("\"acme\""), std::string::npos);
}

// The settings screen saves every agent's model at once.
TEST(AgentSettings, settings_saved_at_once_are_all_kept) {
    // Sixteen threads change different agents in one shared file. If two of them read the same old
    // text, the later write would drop the earlier one's change, so the command has to keep its
    // read and write together.
    Profile profile;
    int const agents = 16, rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        // The model changes with the round so that a lost write shows in every round. In round 0
        // it leaves fewer than 16 entries; from round 1 on the count stays at 16, but the agent
        // still has the model of the round before.
        std::string const model = "provider/model-" + std::to_string(round);
        std::vector<std::thread> threads;
        // The agent number is captured by value because the loop variable changes while the
        // threads run. The rest is captured by reference, which is valid because the threads are
        // joined within the round.
        for (int agent = 0; agent < agents; ++agent)
            threads.emplace_back([&, agent] {
                EXPECT_EQ(profile.call("set_agent_model",
                                       {{"agent", "agent" + std::to_string(agent)}, {"model", model}}),
                          "null");
            });
        // The join has to come before the getter, which must see all 16 writes, and before the
        // model string goes out of scope at the end of the round.
        for (auto& thread : threads)
            thread.join();
        Json const stored = Json::parse(profile.call("get_agent_models"));
        EXPECT_EQ(stored.size(), static_cast<std::size_t>(agents)) << "round " << round;
        for (auto const& [agent, value] : stored.items())
            EXPECT_EQ(value, model) << agent << " in round " << round;
    }
}

TEST(AgentSettings, remove_config_entry_takes_one_member_of_mcp_or_provider) {
    Profile profile;
    write_text(profile.config(), R"({"mcp": {"a": {}, "b": {}, "c": {}}, "provider": {"p": {}}})");
    // The section is checked against the removable ones, so this is refused for its name and not
    // because the file has no such section.
    EXPECT_EQ(profile.call("remove_config_entry", {{"section", "permission"}, {"key", "a"}}),
              "section \"permission\" is not removable");
    EXPECT_EQ(profile.call("remove_config_entry", {{"section", "mcp"}, {"key", "x"}}),
              "\"x\" is not in the config's mcp section");
    EXPECT_EQ(profile.call("remove_config_entry", {{"section", "mcp"}, {"key", "a"}}), "null");
    EXPECT_EQ(profile.call("remove_config_entry", {{"section", "provider"}, {"key", "p"}}), "null");
    // Removing a from a, b, c leaves c, b: the last member moves into the gap and the others do
    // not shift up. A section that loses its last member stays as an empty object.
    EXPECT_EQ(read_text(profile.config()),
              "{\n  \"mcp\": {\n    \"c\": {},\n    \"b\": {}\n  },\n  \"provider\": {}\n}");

    // With both files present the removal works on opencode.jsonc; opencode.json no longer has an
    // entry a and would give a different error. Unlike the model setter, the removal refuses a
    // file with comments. Only the start of the message is compared, because the parser's own
    // words follow it.
    write_text(profile.config_dir() / "opencode.jsonc", "{\"mcp\": {\"a\": {}}} // note");
    EXPECT_EQ(profile.call("remove_config_entry", {{"section", "mcp"}, {"key", "a"}})
                  .rfind("config is not plain JSON: ", 0),
              0u);
}

TEST(MemoryFiles, scopes_and_their_errors) {
    Profile profile;
    // Neither of these two folders exists yet, so the later write also has to create them.
    fs::path const project = profile.harness.root() / "new/project";
    Json const in_project = {{"scope", "project"}, {"directory", project.string()}};

    struct Case {
        Json payload;
        std::string answer;
    };
    // Each case goes through read, write and append, which must give the same error. A project
    // scope needs a directory, and scope names are matched with their case.
    for (auto const& [payload, answer] : std::vector<Case>{
             {{{"scope", "project"}, {"directory", nullptr}}, "no project folder"},
             {{{"scope", "project"}, {"directory", ""}}, "no project folder"},
             {{{"scope", "Global"}, {"directory", nullptr}}, "unknown memory scope \"Global\""},
             {{{"scope", ""}, {"directory", nullptr}}, "unknown memory scope \"\""},
         }) {
        EXPECT_EQ(profile.call("read_memory", payload), answer);
        Json with_text = payload;
        with_text["text"] = "x";
        EXPECT_EQ(profile.call("write_memory", with_text), answer);
        EXPECT_EQ(profile.call("append_memory", with_text), answer);
        // The payload is still the one that just failed, but a blank note returns before the scope
        // is looked at, so the answer is a success.
        with_text["text"] = " \n ";
        EXPECT_EQ(profile.call("append_memory", with_text), "null") << "a blank note is not looked at";
    }

    // A missing memory file reads as empty text and is no error, which is why a file that cannot
    // be read has to be told apart from it.
    EXPECT_EQ(profile.call("read_memory", in_project), "\"\"");
    Json write = in_project;
    // A write stores the text as it is, with the blank lines at both ends, whereas an append
    // trims.
    write["text"] = "\n\nkeep blank lines\n\n";
    EXPECT_EQ(profile.call("write_memory", write), "null");
    EXPECT_EQ(read_text(project / "AGENTS.md"), "\n\nkeep blank lines\n\n");
    // Text of nothing but white space removes the file instead of storing blanks. Doing it again
    // when the file has already gone is still a success.
    write["text"] = " \n ";
    EXPECT_EQ(profile.call("write_memory", write), "null");
    EXPECT_FALSE(fs::exists(project / "AGENTS.md"));
    EXPECT_EQ(profile.call("write_memory", write), "null");
}

// A file the editor cannot show must not pass for an empty one that a save then replaces.
TEST(MemoryFiles, a_memory_file_that_is_not_text_is_an_error_and_never_replaced) {
    Profile profile;
    Json const global = {{"scope", "global"}, {"directory", nullptr}};
    write_text(profile.memory(), "bad \xff byte");
    EXPECT_EQ(profile.call("read_memory", global), "could not read the memory file: it is not UTF-8 text");
    // The two texts take different paths, one removing the file and one replacing it. Both have to
    // check the present content first.
    for (char const* text : {"", "new text"}) {
        Json write = global;
        write["text"] = text;
        EXPECT_EQ(profile.call("write_memory", write), "could not read the memory file: it is not UTF-8 text")
            << text;
        EXPECT_EQ(read_text(profile.memory()), "bad \xff byte") << text;
    }
}

TEST(MemoryFiles, append_adds_a_note_after_exactly_one_blank_line) {
    Profile profile;
    Json append = {{"scope", "global"}, {"directory", nullptr}, {"text", "alpha"}};
    // The first note in a new file gets no blank line before it, only the newline at its end.
    EXPECT_EQ(profile.call("append_memory", append), "null");
    EXPECT_EQ(read_text(profile.memory()), "alpha\n");

    // White space at the end of the old text is dropped and that at its start is kept, so this
    // becomes a newline, two spaces and "first". Then come one blank line, the note trimmed at
    // both ends and a newline.
    write_text(profile.memory(), "\n  first\n\n\n \n");
    append["text"] = "  second note \n";
    EXPECT_EQ(profile.call("append_memory", append), "null");
    EXPECT_EQ(read_text(profile.memory()), "\n  first\n\nsecond note\n");
}

TEST(MemoryFiles, append_never_replaces_a_memory_file_it_cannot_read) {
    Profile profile;
    fs::path const project = profile.harness.root() / "project";
    std::string const notes = "years of notes, one bad byte: \xff\n";
    write_text(project / "AGENTS.md", notes);
    Json const append = {{"scope", "project"}, {"directory", project.string()}, {"text", "new"}};
    EXPECT_EQ(profile.call("append_memory", append), "could not read the memory file: it is not UTF-8 text");
    EXPECT_EQ(read_text(project / "AGENTS.md"), notes);

    // A folder in the file's place is another way for the read to fail. The message is left open,
    // but the call must not report success and the folder must still be there.
    fs::remove(project / "AGENTS.md");
    fs::create_directories(project / "AGENTS.md");
    EXPECT_NE(profile.call("append_memory", append), "null");
    EXPECT_TRUE(fs::is_directory(project / "AGENTS.md"));
}

// The action is passed on unchecked, so a test can also send one that the command has to refuse.
struct Goals : Profile {
    fs::path file() const {
        return harness.app_data_dir() / "runtime/xdg-data/opencode-goal-plugin/goals.json";
    }
    std::string update(std::string_view session, std::string_view action) {
        return call("goal_update", {{"sessionId", session}, {"action", action}});
    }
};

// Whole seconds of "updatedAt", replaced so that answers compare exactly.
std::string without_times(std::string text, std::string const& seconds) {
    // The search goes on from the place of the replacement. It cannot match there again, because
    // the T put in is not a digit. The seconds must not be empty, or the loop would not end.
    for (std::size_t at = 0; (at = text.find(seconds, at)) != std::string::npos;)
        text.replace(at, seconds.size(), "T");
    return text;
}

// Pausing needs a goal and fails without leaving a file. Clearing counts as done when there is no
// goal, and it writes a file with a version and an empty set of goals.
TEST(Goals, without_a_file_nothing_is_written_until_a_clear) {
    Goals goals;
    EXPECT_EQ(goals.call("goal_state", {{"sessionId", "ses_a"}}), "null");
    EXPECT_EQ(goals.update("ses_a", "pause"), "no goal for this session");
    EXPECT_FALSE(fs::exists(goals.file()));
    EXPECT_EQ(goals.update("ses_a", "clear"), "null");
    EXPECT_EQ(read_text(goals.file()), R"({"version":1,"goals":{}})");
}

TEST(Goals, pause_resume_and_clear_keep_every_member_in_its_place_and_stay_compact) {
    Goals goals;
    // The fixture holds what a careless rewrite would damage: "version" after "goals", members the
    // application does not set, a null, and the largest unsigned 64-bit number, which would lose
    // digits as a double. Goal c is a string and not an object.
    write_text(goals.file(), R"({"goals": {
        "a": {"objective": "x", "status": "active", "n": 1.5, "big": 18446744073709551615,
              "history": [{"type": "pause", "detail": "d", "timestamp": 1, "extra": true}],
              "updatedAt": 3, "tail": null},
        "b": {"objective": "y"},
        "c": "as text"},
      "version": 1, "mine": [1, -2]})");

    std::string const paused = goals.update("a", "pause");
    // One update puts the same second into the new history entry and into "updatedAt". Replacing
    // that one value therefore covers both, and if they differed, digits would remain and the
    // comparison would fail.
    std::string const seconds = std::to_string(Json::parse(paused)["updatedAt"].get<std::uint64_t>());
    EXPECT_EQ(
        without_times(paused, seconds),
        R"({"objective":"x","status":"paused","n":1.5,"big":18446744073709551615,)"
        R"("history":[{"type":"pause","detail":"d","timestamp":1,"extra":true},)"
        R"({"type":"paused","detail":"Paused from the app.","timestamp":T}],"updatedAt":T,"tail":null})")
        << "the answer is the goal before the old history types are rewritten";
    // The file comes out compact although the fixture was spread over several lines. "status" and
    // "updatedAt" are overwritten where they stood, so "tail" stays last, and goals b and c are
    // carried over unchanged.
    EXPECT_EQ(
        without_times(read_text(goals.file()), seconds),
        R"({"goals":{"a":{"objective":"x","status":"paused","n":1.5,"big":18446744073709551615,)"
        R"("history":[{"type":"paused","detail":"d","timestamp":1,"extra":true},)"
        R"({"type":"paused","detail":"Paused from the app.","timestamp":T}],"updatedAt":T,"tail":null},)"
        R"("b":{"objective":"y"},"c":"as text"},"version":1,"mine":[1,-2]})");

    // A goal without history gains the two members at its end and no history.
    std::string const resumed = goals.update("b", "resume");
    std::string const later = std::to_string(Json::parse(resumed)["updatedAt"].get<std::uint64_t>());
    EXPECT_EQ(without_times(resumed, later), R"({"objective":"y","status":"active","updatedAt":T})");
    // A goal that is not an object cannot be updated and counts as missing, while goal_state hands
    // it back as stored.
    EXPECT_EQ(goals.update("c", "resume"), "no goal for this session");
    EXPECT_EQ(goals.call("goal_state", {{"sessionId", "c"}}), "\"as text\"");

    // Goal a exists, so the action alone is at fault. Actions are matched exactly, with no
    // trimming and no folding of case, and the error repeats them as sent.
    for (char const* action : {"Pause", " pause", ""})
        EXPECT_EQ(goals.update("a", action), std::string("unknown goal action: ") + action);

    EXPECT_EQ(goals.update("a", "clear"), "null");
    // Clearing a from a, b, c puts c, the last goal, into its place. The times of a went with it,
    // so the second from resuming b is the only one left to replace.
    EXPECT_EQ(without_times(read_text(goals.file()), later),
              R"({"goals":{"c":"as text","b":{"objective":"y","status":"active","updatedAt":T}},)"
              R"("version":1,"mine":[1,-2]})");
}

TEST(Goals, reading_rewrites_old_history_types_and_bad_files_are_left_alone) {
    Goals goals;
    // goal_state is not a pure read: it turns the old type "resume" into "resumed" both in its
    // answer and in the file. A type it does not know, here "x", stays.
    write_text(goals.file(), R"({"version":1,"goals":{"a":{"history":[{"type":"resume"},{"type":"x"}]}}})");
    EXPECT_EQ(goals.call("goal_state", {{"sessionId", "a"}}),
              R"({"history":[{"type":"resumed"},{"type":"x"}]})");
    EXPECT_EQ(read_text(goals.file()),
              R"({"version":1,"goals":{"a":{"history":[{"type":"resumed"},{"type":"x"}]}}})");

    // Valid JSON that is not an object holds no goals, so a read answers null. Clear refuses it,
    // whereas with no file at all it creates one.
    write_text(goals.file(), "[1]");
    EXPECT_EQ(goals.call("goal_state", {{"sessionId", "a"}}), "null");
    EXPECT_EQ(goals.update("a", "clear"), "no goals recorded");

    // One text has a stray letter after a complete object, the other a byte in a key that is not
    // UTF-8. Reading and clearing both stop with an error, and the file must stay the same byte
    // for byte.
    for (std::string const& bad :
         {std::string(R"({"goals":{}} x)"), std::string("{\"goals\":{\"\xff\":1}}")}) {
        write_text(goals.file(), bad);
        EXPECT_EQ(goals.call("goal_state", {{"sessionId", "a"}}).rfind("goals.json unreadable: ", 0), 0u);
        EXPECT_EQ(goals.update("a", "clear").rfind("goals.json unreadable: ", 0), 0u);
        EXPECT_EQ(read_text(goals.file()), bad);
    }
}

TEST(Goals, a_planted_temporary_file_is_never_written_through) {
    Goals goals;
    write_text(goals.file(), R"({"version":1,"goals":{"a":{}}})");
    fs::path const victim = goals.harness.root() / "victim.txt";
    write_text(victim, "untouched");
    // The link sits at the goals file's name with ".tmp" added. A writer that simply opened that
    // name would follow the link and overwrite the victim's text.
    fs::create_symlink(victim, goals.file().string() + ".tmp");

    EXPECT_NE(goals.update("a", "pause"), "null");
    EXPECT_EQ(read_text(victim), "untouched");
    // Leaving the victim alone is not enough: the update must also reach goals.json although the
    // temporary name is taken.
    EXPECT_EQ(Json::parse(read_text(goals.file()))["goals"]["a"]["status"], "paused");
}

TEST(Goals, changes_made_at_once_are_all_kept) {
    Goals goals;
    write_text(goals.file(), R"({"version":1,"goals":{"a":{"history":[]}}})");
    // Six threads with five pauses each must leave 6 * 5 = 30 history entries. Pausing a goal that
    // is already paused still adds an entry, so each lost update shows as a smaller count.
    int const writers = 6, rounds = 5;
    std::vector<std::thread> threads;
    for (int t = 0; t < writers; ++t)
        threads.emplace_back([&] {
            // A successful update answers the goal, whose JSON starts with a brace; the error
            // texts do not.
            for (int r = 0; r < rounds; ++r)
                EXPECT_EQ(goals.update("a", "pause").rfind("{", 0), 0u);
        });
    for (auto& thread : threads)
        thread.join();
    Json const stored = Json::parse(read_text(goals.file()));
    EXPECT_EQ(stored["goals"]["a"]["history"].size(), static_cast<std::size_t>(writers * rounds));
    // This runs after the join, when no writer can still have a temporary file open, so whatever
    // else is in the folder was left behind.
    for (auto const& entry : fs::directory_iterator(goals.file().parent_path()))
        EXPECT_EQ(entry.path().filename(), "goals.json") << "no temporary file is left";
}

TEST(SkillFrontmatter, names_from_the_first_valid_name_line) {
    struct Case {
        std::string text;
        std::optional<std::string> name;
    };
    // The limit is 64 characters. This name has 65 and is refused; the same name without its first
    // letter has 64 and is accepted.
    std::string const long_name(65, 'a');
    // Byte order marks and blank lines before the block are skipped, but other text is not. The
    // key needs its exact case and no space before the colon. A name with a space is passed over
    // for the next name line, so "al pha" gives way to "beta". A block without its full closing
    // line gives no name.
    for (auto const& [text, name] : std::vector<Case>{
             {"---\nname: alpha\n---\nbody", "alpha"},
             {"\xEF\xBB\xBF\xEF\xBB\xBF\n \n---\nname: alpha\n---\n", "alpha"},
             {"---\r\ndescription: x\r\nname: alpha\r\n---\r\n", "alpha"},
             {"---\nname: \"alpha\"\n---\n", "alpha"},
             {"---\nname: 'alpha'\n---\n", "alpha"},
             {"---\nName: alpha\n---\n", std::nullopt},
             {"---\nname : alpha\n---\n", std::nullopt},
             {"---\nname: al pha\nname: beta\n---\n", "beta"},
             {"---\nname: alpha\n--", std::nullopt},
             {"---\nname: " + long_name + "\n---\n", std::nullopt},
             {"---\nname: " + long_name.substr(1) + "\n---\n", long_name.substr(1)},
             {"---\nname: .hidden\n---\n", std::nullopt},
             {"text\n---\nname: alpha\n---\n", std::nullopt},
         })
        EXPECT_EQ(split_skill_frontmatter(text), name) << text;
}

struct Skills : Profile {
    // The workspace is asked from the application's state on each call, so these paths are the
    // ones the commands themselves work with.
    fs::path workspace() { return MUST(active_workspace_dir(*env_state(harness.app()))); }
    fs::path workspace_skills() { return workspace() / ".opencode/skills"; }
    fs::path bundled() const { return config_dir() / "skills"; }
    // The user skills lie inside the bundled folder, so a path under this root is also under the
    // other one. What may be edited depends on the inner root being told apart.
    fs::path user() const { return config_dir() / "skills/user"; }
    std::string read(fs::path const& file) {
        return call("read_skill_markdown", {{"location", file.string()}});
    }
    std::string save(fs::path const& file, std::string const& content) {
        return call("save_skill_markdown", {{"location", file.string()}, {"content", content}});
    }
};

// With an empty body the text ends right after the closing line, which the size test uses to work
// out its filler.
std::string skill_text(std::string const& name, std::string const& body = "body") {
    return "---\nname: " + name + "\n---\n" + body;
}

TEST(Skills, locations_are_checked_against_the_skill_roots_with_links_resolved) {
    Skills skills;
    write_text(skills.bundled() / "pdf/SKILL.md", skill_text("pdf"));
    write_text(skills.user() / "mine/SKILL.md", skill_text("mine"));
    write_text(skills.workspace_skills() / "a/b/SKILL.md", skill_text("deep"));
    // This folder's path begins with the same letters as the skills root but lies beside it. The
    // check has to go by whole path parts, as a plain text prefix would let it in.
    write_text(skills.config_dir() / "skills-old/x/SKILL.md", skill_text("x"));
    write_text(skills.harness.root() / "elsewhere/SKILL.md", skill_text("secret"));
    fs::create_directories(skills.workspace_skills() / "folder/SKILL.md");
    fs::create_directories(skills.workspace_skills() / "escape");
    // The link's own path is inside the workspace and its target is not, so the check has to look
    // at where the link leads.
    fs::create_symlink(skills.harness.root() / "elsewhere/SKILL.md",
                       skills.workspace_skills() / "escape/SKILL.md");

    EXPECT_EQ(skills.read(skills.bundled() / "pdf/SKILL.md"),
              R"({"content":"---\nname: pdf\n---\nbody","editable":false})");
    EXPECT_EQ(skills.read(skills.user() / "mine/SKILL.md"),
              R"({"content":"---\nname: mine\n---\nbody","editable":true})");
    EXPECT_EQ(skills.read(skills.workspace_skills() / "a/b/SKILL.md"),
              R"({"content":"---\nname: deep\n---\nbody","editable":true})");

    std::string const outside = "the skill file is outside the active workspace and app profile";
    EXPECT_EQ(skills.read(skills.workspace_skills() / "escape/SKILL.md"), outside);
    EXPECT_EQ(skills.read(skills.config_dir() / "skills-old/x/SKILL.md"), outside);
    EXPECT_EQ(skills.read(skills.harness.root() / "elsewhere/SKILL.md"), outside);
    // The file name is checked before the file is opened: a missing file with the right name, as
    // below, gives an open error instead.
    EXPECT_EQ(skills.read(skills.user() / "mine/skill.md"),
              "the selected skill does not point to a SKILL.md file");
    EXPECT_EQ(skills.read(skills.workspace_skills() / "folder/SKILL.md"), "the selected skill is not a file");
    EXPECT_EQ(skills.read(skills.user() / "none/SKILL.md").rfind("could not open the skill file: ", 0), 0u);

    EXPECT_EQ(skills.save(skills.bundled() / "pdf/SKILL.md", skill_text("pdf", "new")),
              "bundled skills are read-only");
    EXPECT_EQ(skills.save(skills.workspace_skills() / "escape/SKILL.md", skill_text("secret", "new")),
              outside);
    // The refused save must not have written through the link either.
    EXPECT_EQ(read_text(skills.harness.root() / "elsewhere/SKILL.md"), skill_text("secret"));
}

TEST(Skills, size_limit_is_two_mebibytes_inclusive) {
    Skills skills;
    fs::path const file = skills.user() / "big/SKILL.md";
    std::string const head = skill_text("big", "");
    // The filler brings the file to exactly the limit, header included.
    std::string const exact = head + std::string(max_skill_file_bytes - head.size(), 'x');
    write_text(file, exact);
    // The size is written out as 2 * 1024 * 1024 and not taken from the constant, so a changed
    // limit fails here.
    EXPECT_EQ(Json::parse(skills.read(file))["content"].get<std::string>().size(), 2097152u);
    EXPECT_EQ(skills.save(file, exact + "y"), "the skill file is too large to save (maximum 2 MB)");
    EXPECT_EQ(skills.save(file, exact), "null");
    // The save command refuses this size, so the test writes the file directly to reach the read
    // command's own check.
    write_text(file, exact + "y");
    EXPECT_EQ(skills.read(file), "the skill file is too large to display (maximum 2 MB)");
}

TEST(Skills, save_keeps_the_name_and_install_refuses_bundled_names) {
    Skills skills;
    fs::path const file = skills.workspace_skills() / "alpha/SKILL.md";
    write_text(file, skill_text("alpha"));
    // The new text's name is compared with the one in the current file, and a refusal leaves that
    // file as it was.
    EXPECT_EQ(skills.save(file, skill_text("beta")), "renaming a skill from this editor is not supported");
    EXPECT_EQ(skills.save(file, "no frontmatter"),
              "the edited file needs YAML frontmatter with a valid `name:`");
    EXPECT_EQ(read_text(file), skill_text("alpha"));
    // Names are compared without their quotes, so this is no renaming. The text is stored as
    // given, quotes included.
    EXPECT_EQ(skills.save(file, "---\nname: \"alpha\"\n---\nnew"), "null");
    EXPECT_EQ(read_text(file), "---\nname: \"alpha\"\n---\nnew");
    write_text(file, "broken");
    // The current file has no name to compare with, so even valid new text is refused.
    EXPECT_EQ(skills.save(file, skill_text("alpha")), "the current file is not a valid SKILL.md");

    write_text(skills.bundled() / "pdf/SKILL.md", skill_text("pdf"));
    EXPECT_EQ(skills.call("install_skill_markdown", {{"text", skill_text("pdf")}}),
              "a bundled skill is already called \"pdf\"");
    EXPECT_EQ(skills.call("install_skill_markdown", {{"text", "plain"}}),
              "not a skill file: it needs YAML frontmatter with a `name:`");
    // Installing over a user skill replaces its SKILL.md only and keeps the other files in the
    // folder. Adoption, tested below, replaces the whole folder.
    write_text(skills.user() / "mine/notes.txt", "kept");
    EXPECT_EQ(skills.call("install_skill_markdown", {{"text", skill_text("mine", "v2")}}), "\"mine\"");
    EXPECT_EQ(read_text(skills.user() / "mine/SKILL.md"), skill_text("mine", "v2"));
    EXPECT_EQ(read_text(skills.user() / "mine/notes.txt"), "kept");
}

TEST(Skills, adoption_moves_new_valid_workspace_skills_into_the_user_skills) {
    Skills skills;
    // The workspace's skills folder does not exist yet, which counts as having no skills and is no
    // error.
    EXPECT_EQ(skills.call("workspace_skill_names"), "[]");
    EXPECT_EQ(skills.call("adopt_workspace_skills", {{"known", Json::array()}}), "[]");

    // Each file carries the name x, yet the commands answer with the folder names, so those are
    // what counts here.
    for (char const* name : {"alpha", "beta", ".hidden", "with space"})
        write_text(skills.workspace_skills() / name / "SKILL.md", skill_text("x"));
    write_text(skills.workspace_skills() / "beta/data/file.txt", "data");
    // A folder without a SKILL.md is not a skill and must be missing from the names.
    fs::create_directories(skills.workspace_skills() / "no-skill-file");
    write_text(skills.user() / "beta/old.txt", "replaced");

    auto names = Json::parse(skills.call("workspace_skill_names")).get<std::vector<std::string>>();
    // The command promises no order, so the names are sorted before they are compared.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "alpha", "beta", "with space"}));

    // Of the four names, alpha is left because the caller knows it, and ".hidden" and "with space"
    // because they are not valid skill names. Only beta moves.
    EXPECT_EQ(skills.call("adopt_workspace_skills", {{"known", {"alpha"}}}), R"(["beta"])");
    EXPECT_TRUE(fs::exists(skills.workspace_skills() / "alpha/SKILL.md"));
    EXPECT_TRUE(fs::exists(skills.workspace_skills() / ".hidden"));
    EXPECT_TRUE(fs::exists(skills.workspace_skills() / "with space"));
    EXPECT_FALSE(fs::exists(skills.workspace_skills() / "beta"));
    EXPECT_EQ(read_text(skills.user() / "beta/data/file.txt"), "data");
    // The adopted folder takes the place of the user's beta as a whole, so the two are not merged.
    EXPECT_FALSE(fs::exists(skills.user() / "beta/old.txt"));
}

TEST(ProviderCredentials, a_provider_is_present_when_the_profile_names_it) {
    Profile profile;
    fs::path const auth = profile.harness.app_data_dir() / "runtime/xdg-data/opencode/auth.json";
    auto const exists = [&](std::string const& id) {
        return profile.call("provider_auth_exists", {{"providerId", id}});
    };
    EXPECT_EQ(exists("acme"), "false");
    // Only the member's name counts, so a null value is enough, and the case must match. An array
    // or broken JSON answers false and not an error.
    for (auto const& [text, answer] :
         std::vector<std::pair<std::string, std::string>>{{R"({"acme": null})", "true"},
                                                          {R"({"Acme": {}})", "false"},
                                                          {R"(["acme"])", "false"},
                                                          {"{acme", "false"}}) {
        write_text(auth, text);
        EXPECT_EQ(exists("acme"), answer) << text;
    }
}

TEST(ProviderCredentials, import_copies_the_first_existing_user_file_privately) {
    Profile profile;
    fs::path const auth = profile.harness.app_data_dir() / "runtime/xdg-data/opencode/auth.json";
    fs::path const home = profile.harness.root() / "home";
    fs::path const data = profile.harness.root() / "data";
    // The import looks in folders named by environment variables. They are set here so that the
    // test depends on its own folders and does not pick up the login of the account that runs it.
    testing::EnvOverride no_roaming("APPDATA", std::nullopt);
    testing::EnvOverride home_var("HOME", home.string());
    testing::EnvOverride empty_data("XDG_DATA_HOME", "");
    EXPECT_EQ(profile.call("import_opencode_login"), "false");
    EXPECT_FALSE(fs::exists(auth));

    write_text(home / ".local/share/opencode/auth.json", R"({"from":"home"})");
    // The profile already has a login file. The import replaces it as a whole and keeps no member
    // of it.
    write_text(auth, R"({"only":"profile"})");
    EXPECT_EQ(profile.call("import_opencode_login"), "true");
    EXPECT_EQ(read_text(auth), R"({"from":"home"})");
    // The file holds logins, so its owner may read and write it and nobody else has access,
    // whatever the source file allowed.
    EXPECT_EQ(fs::status(auth).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The file under the home folder is still there, so this shows that XDG_DATA_HOME comes first.
    // The content is copied without being parsed, which is why text that is not JSON arrives
    // unchanged.
    testing::EnvOverride data_var("XDG_DATA_HOME", data.string());
    write_text(data / "opencode/auth.json", "not even json");
    EXPECT_EQ(profile.call("import_opencode_login"), "true");
    EXPECT_EQ(read_text(auth), "not even json");
}

TEST(SessionSync, session_ids) {
    // The prefix has 4 characters and 124 follow, so the longest id has 128; one more letter makes
    // it invalid. At least one character must follow the prefix, and only ASCII letters and digits
    // pass in these cases.
    std::string const longest = "ses_" + std::string(124, 'a');
    for (std::string const& id : {std::string("ses_a"), std::string("ses_0Az9"), longest})
        EXPECT_TRUE(is_session_id(id)) << id;
    for (std::string const& id :
         {std::string("ses_"), std::string("ses-abc"), std::string("ses_a-b"), std::string("ses_\xC3\xA9"),
          longest + "a", std::string("ses"), std::string("")})
        EXPECT_FALSE(is_session_id(id)) << id;
}

TEST(SessionSync, the_hash_ignores_only_the_time_of_last_update) {
    std::string const one = R"({"info":{"id":"ses_a","time":{"created":1,"updated":2,"x":3}},"messages":[]})";
    std::string const two =
        R"({ "info": {"id": "ses_a", "time": {"created": 1, "updated": 99, "x": 3}}, "messages": [] })";
    std::string const changed =
        R"({"info":{"id":"ses_a","time":{"created":1,"updated":2,"x":4}},"messages":[]})";
    // The two texts differ in spacing and in "updated", 2 against 99. Equal hashes therefore mean
    // that the parsed content is hashed and not the text.
    EXPECT_EQ(export_content_hash(one), export_content_hash(two));
    // The changed member "x" sits in the same time object, so only "updated" may be left out and
    // not the whole object.
    EXPECT_NE(export_content_hash(one), export_content_hash(changed));
    // Text that does not parse still gets a hash instead of an error. The exact value is fixed
    // here because an export is given an earlier hash to compare with, which a different algorithm
    // would no longer match.
    EXPECT_EQ(export_content_hash("not json"), "5cf74153161a1a88");
    EXPECT_EQ(export_content_hash(""), "cbf29ce484222325");
}

TEST(SessionSync, listing_keeps_session_files_sorted_and_the_write_check_leaves_nothing) {
    Profile profile;
    fs::path const mirror = profile.harness.root() / "mirror";
    EXPECT_EQ(profile.call("sync_list_mirror", {{"dir", mirror.string()}}), "[]");
    // Listing a missing folder gives an empty list, while this check creates the folder and must
    // leave no file from its trial write.
    EXPECT_EQ(profile.call("sync_check_dir", {{"dir", mirror.string()}}), "null");
    EXPECT_TRUE(fs::is_empty(mirror));

    // The prefix and the ".json" ending both have to match, case included, so ses_a.json.part,
    // notes.json and ses_c.JSON drop out.
    for (char const* name : {"ses_b.json", "ses_a.json", "ses_a.json.part", "notes.json", "ses_c.JSON",
                             ".vyd-sync-write-test", "ses_ab.json"})
        write_text(mirror / name, "12345");
    // Entries are chosen by name alone, so even a folder with a fitting name is listed.
    fs::create_directories(mirror / "ses_d.json");
    Json const listed = Json::parse(profile.call("sync_list_mirror", {{"dir", mirror.string()}}));
    std::vector<std::string> ids;
    for (Json const& entry : listed)
        ids.push_back(entry["session_id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"ses_a", "ses_ab", "ses_b", "ses_d"}));
    EXPECT_EQ(listed[0]["path"], (mirror / "ses_a.json").string());
    EXPECT_EQ(listed[0]["size"], 5);
    // A current time in whole seconds since 1970 has ten digits and would fail this bound, which
    // has thirteen.
    EXPECT_GT(listed[0]["modified"].get<std::uint64_t>(), 1'600'000'000'000u);
    // The order of the members in an entry is fixed too, with the id first and the path second.
    EXPECT_EQ(to_compact_json(listed[0]).find(R"({"session_id":"ses_a","path":)"), 0u);

    EXPECT_EQ(
        profile.call(
            "sync_export_session",
            {{"sessionId", "ses-x"}, {"dir", mirror.string()}, {"previousHash", nullptr}, {"asNew", false}}),
        "not a session id: ses-x");
    EXPECT_EQ(profile.call("sync_import_session",
                           {{"dir", mirror.string()}, {"sessionId", "ses_zz"}, {"replace", false}}),
              "no such file: " + (mirror / "ses_zz.json").string());
    // The same call as above with a valid id gets past the id check and stops at the absent
    // program, so the earlier error came from the id alone.
    EXPECT_EQ(
        profile.call(
            "sync_export_session",
            {{"sessionId", "ses_x"}, {"dir", mirror.string()}, {"previousHash", nullptr}, {"asNew", false}}),
        "bundled OpenCode binary not found next to the executable");
}

TEST(SessionSync, a_copy_under_new_ids_keeps_its_references_and_its_order) {
    Json document = Json::parse(R"({
      "info": {"id": "ses_0a1b2c3d4e5fAbCdEfGhIjKlMn", "title": "Fit", "parentID": null},
      "messages": [
        {"info": {"id": "msg_00000000000aXyZ", "sessionID": "ses_0a1b2c3d4e5fAbCdEfGhIjKlMn", "role": "user"},
         "parts": [{"id": "prt_p1", "messageID": "msg_00000000000aXyZ",
                    "sessionID": "ses_0a1b2c3d4e5fAbCdEfGhIjKlMn", "text": "msg_00000000000aXyZ stays a word"}]},
        {"info": {"id": "msg_00000000000bQrS", "parentID": "msg_00000000000aXyZ", "role": "assistant"},
         "parts": []}
      ]})");
    int calls = 0;
    std::string const new_id = renew_export_ids(document, [&](std::size_t length) {
                                   return std::string(length, static_cast<char>('a' + calls++));
                               }).value();
    // The first 12 characters after the prefix are kept and the other 14 are renewed. The kept
    // part is what leaves copied ids in their old order.
    EXPECT_EQ(new_id, "ses_0a1b2c3d4e5f" + std::string(14, 'a'));
    EXPECT_EQ(document["info"]["id"], new_id);
    Json const& first = document["messages"][0];
    Json const& second = document["messages"][1];
    // Here too 12 characters stay, eleven zeros and an a, and the three letters XyZ become bbb.
    EXPECT_EQ(first["info"]["id"], "msg_00000000000a" + std::string(3, 'b'));
    EXPECT_EQ(first["info"]["sessionID"], new_id);
    // This id has fewer than 12 characters after its prefix, so there is no part to keep and both
    // are renewed.
    EXPECT_EQ(first["parts"][0]["id"], "prt_cc");
    EXPECT_EQ(first["parts"][0]["messageID"], first["info"]["id"]);
    EXPECT_EQ(first["parts"][0]["sessionID"], new_id);
    // Only whole ids are references: text that mentions one is left as it was.
    EXPECT_EQ(first["parts"][0]["text"], "msg_00000000000aXyZ stays a word");
    // A reference from one message to another follows the renamed id, so the reply still points at
    // its question within the copy.
    EXPECT_EQ(second["info"]["parentID"], first["info"]["id"]);
    EXPECT_EQ(document["info"]["title"], "Fit");

    Json nameless = Json::parse(R"({"messages": []})");
    // Without a session id in the document there is nothing to renew, and the result is an error.
    EXPECT_FALSE(renew_export_ids(nameless, [](std::size_t length) { return std::string(length, 'x'); }));
}

} // namespace
} // namespace tamsu
