// What is found where, and what to do about it: doctor and modules.
#include "apps/zan/ZanFixture.h"

#include <algorithm>
#include <csignal>

namespace {

class Doctor : public ZanTest {
protected:
    // `result` of a check, and the advice that comes with it.
    std::string resultOf(RunResult const& run, std::string const& check) const {
        for (auto const& each : objects(run.output)) {
            if (each["check"] == check) {
                return each["result"].get<std::string>() +
                       (each["advice"] == "" ? "" : ", advised");
            }
        }
        return "not checked";
    }
};

TEST_F(Doctor, FindsAllWellWithACounterparty) {
    useCounterparty();
    RunResult const run = zan({"--json", "doctor", "--logon"});
    EXPECT_EQ(run.code, 0) << run.output;
    for (char const* check : {"config file", "URL", "module", "session file", "data folder",
                              "engine", "C port", "C logon"}) {
        EXPECT_EQ(resultOf(run, check), "ok") << check;
    }
}

TEST_F(Doctor, LogsOnOnlyWhenItIsTold) {
    useCounterparty();
    EXPECT_EQ(resultOf(zan({"--json", "doctor"}), "C logon"), "skipped, advised");
    EXPECT_EQ(zan({"log"}).output, "");
}

TEST_F(Doctor, SaysWhatToDoWithoutAUrl) {
    RunResult const run = zan({"doctor"});
    EXPECT_EQ(run.code, 11);
    EXPECT_NE(run.output.find("fault    URL: there is none\n         to do: give --url"),
              std::string::npos)
        << run.output;
}

TEST_F(Doctor, FindsAMissingModuleFileAndFolder) {
    EXPECT_EQ(resultOf(zan({"--json", "--url", "nosuch:x", "doctor"}), "module"),
              "warning, advised");
    RunResult const run = zan({"--json", "--url", "embedded:/none/x.cfg", "doctor"});
    EXPECT_EQ(run.code, 11);
    EXPECT_EQ(resultOf(run, "session file"), "fault, advised");
    EXPECT_EQ(resultOf(run, "data folder"), "fault, advised");
    EXPECT_EQ(resultOf(run, "engine"), "fault, advised");
}

TEST_F(Doctor, ShowsNoValuesOfTheUrl) {
    for (bool const isJson : {false, true}) {
        std::vector<std::string> words = {
            "--url", "nosuch://me:hush1@host/x?token=hush2&mode=hush3", "doctor"};
        if (isJson) {
            words.insert(words.begin(), "--json");
        }
        RunResult const run = zan(words);
        EXPECT_EQ((run.output + run.errors).find("hush"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("?mode=***&token=***"), std::string::npos) << run.output;
    }
    RunResult const unknown = zan({"--url", "embedded:x?token=hush", "doctor"});
    EXPECT_EQ((unknown.output + unknown.errors).find("hush"), std::string::npos);
}

TEST_F(Doctor, TellsHoursAndFreeSpace) {
    useCounterparty();
    RunResult const run = zan({"--json", "doctor"});
    EXPECT_EQ(resultOf(run, "free space").substr(0, 4), "ok") << run.output;
    EXPECT_NE(run.output.find("it goes on from day to day"), std::string::npos) << run.output;
    std::string const file = environment_["ZAN_URL"].substr(9);
    std::ifstream stream(file);
    std::string text((std::istreambuf_iterator<char>(stream)), {});
    std::string const always = "StartTime=00:00:00\nEndTime=00:00:00\n";
    // One minute in a whole week, four days away from now.
    std::time_t const then = std::time(nullptr) + 4 * 24 * 3600;
    char hours[100];
    std::strftime(hours, sizeof hours,
                  "StartTime=12:00:00\nEndTime=12:01:00\nStartDay=%A\nEndDay=%A\n",
                  std::gmtime(&then));
    write("sessions.cfg", text.replace(text.find(always), always.size(), hours));
    RunResult const closed = zan({"--json", "doctor", "--logon"});
    EXPECT_EQ(resultOf(closed, "C hours"), "warning, advised") << closed.output;
    EXPECT_NE(closed.output.find("it is outside its hours (StartDay="), std::string::npos);
    EXPECT_EQ(resultOf(closed, "C logon"), "fault, advised") << closed.output;
}

TEST_F(Doctor, FindsThatTheCounterpartyIsDown) {
    useCounterparty();
    counterparty_->end(SIGKILL);
    RunResult const run = zan({"--json", "doctor", "--logon"});
    EXPECT_EQ(run.code, 11);
    EXPECT_EQ(resultOf(run, "C port"), "fault, advised");
    EXPECT_EQ(resultOf(run, "C logon"), "fault, advised");
}

TEST_F(Doctor, FindsAnEngineThatHasTheFolderAlready) {
    useCounterparty();
    ProgramRun holder(settings({"connect", "--stay"}));
    ASSERT_TRUE(holder.waitFor("logged on"));
    EXPECT_EQ(resultOf(zan({"--json", "doctor"}), "engine"), "fault, advised");
}

TEST_F(Doctor, FindsASecretThatOthersCanRead) {
    std::string const file = write("config", "url=embedded:demo\nsecret=x\n");
    std::filesystem::permissions(file, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    RunResult const run = zan({"--json", "--config", file, "doctor"});
    EXPECT_EQ(resultOf(run, "secret"), "warning");
    EXPECT_EQ(run.code, 0) << run.output;
}

class Modules : public Doctor {
protected:
    using Listing = std::vector<nlohmann::ordered_json>;

    Listing listed(int code) const {
        RunResult const run = zan({"--json", "modules"});
        EXPECT_EQ(run.code, code) << run.output;
        return objects(run.output);
    }

    /// Those for one protocol, in the order in which they are looked for.
    static Listing of(std::string const& protocol, Listing const& modules) {
        Listing found;
        std::ranges::copy_if(modules, std::back_inserter(found),
                             [&](auto const& each) { return each["protocol"] == protocol; });
        return found;
    }
};

TEST_F(Modules, ListTheInstalledOne) {
    auto const modules = of("embedded", listed(0));
    ASSERT_EQ(modules.size(), 1U);
    EXPECT_EQ(modules[0]["usable"], true);
    EXPECT_TRUE(modules[0]["abi"].get<std::string>().starts_with("ZANEngine ABI 1"));
}

TEST_F(Modules, TellWhyOneCannotBeUsed) {
    std::string const nonsense = write("libnonsenseengineadapter.so", "no module");
    environment_["ZAN_ADAPTER_PATH"] = folder_;
    auto const modules = listed(11);
    ASSERT_GE(modules.size(), 2U);
    EXPECT_EQ(modules[0]["protocol"], "nonsense");
    EXPECT_EQ(modules[0]["usable"], false);
    EXPECT_NE(modules[0]["problem"].get<std::string>().find(nonsense), std::string::npos);
}

TEST_F(Modules, TellWhichOneAnEarlierOneKeepsFromBeingUsed) {
    auto const installed = of("embedded", listed(0));
    ASSERT_EQ(installed.size(), 1U);
    std::filesystem::create_symlink(installed[0]["file"].get<std::string>(),
                                    folder_ + "/libembeddedengineadapter.so");
    environment_["ZAN_ADAPTER_PATH"] = folder_;
    auto const modules = of("embedded", listed(0));
    ASSERT_EQ(modules.size(), 2U);
    EXPECT_EQ(modules[0]["shadowed"], false);
    EXPECT_EQ(modules[1]["shadowed"], true);
}

TEST_F(Modules, SurviveOneThatEndsItsProcess) {
    std::filesystem::create_symlink(ZAN_FATAL_MODULE, folder_ + "/libfatalengineadapter.so");
    environment_["ZAN_ADAPTER_PATH"] = folder_;
    auto const modules = listed(11);
    EXPECT_EQ(modules[0]["problem"], "it ends or blocks the process that loads it");
}

} // namespace
