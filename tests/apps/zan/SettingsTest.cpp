#include "apps/zan/Settings.h"
#include "infra/WrongConfigurationException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

using namespace zan::cli;

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zan-settings-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        variables_["XDG_CONFIG_HOME"] = folder_;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string writeConfig(std::string const& text, bool isPrivate = true) const {
        std::filesystem::create_directories(folder_ + "/zan");
        std::string const file = folder_ + "/zan/config";
        std::ofstream(file) << text;
        using std::filesystem::perms;
        std::filesystem::permissions(file, isPrivate ? perms::owner_read | perms::owner_write
                                                     : perms::owner_all | perms::others_read);
        return file;
    }

    Settings resolved(GlobalOptions const& options = {}) const {
        return resolve(options, [this](std::string const& name) {
            auto const found = variables_.find(name);
            return found == variables_.end() ? "" : found->second;
        });
    }

    std::string failureOf(GlobalOptions const& options = {}) const {
        try {
            resolved(options);
        } catch (WrongConfigurationException const& e) {
            return e.getMessage();
        }
        return "no exception";
    }

    std::string folder_;
    std::map<std::string, std::string> variables_;
};

TEST_F(SettingsTest, OptionGoesBeforeEnvironmentAndEnvironmentBeforeFile) {
    std::string const file =
        writeConfig("# mine\nurl = embedded:a.cfg\n user=me \nsecret = s = 1\n");
    Settings settings = resolved();
    EXPECT_EQ(settings.url, "embedded:a.cfg");
    EXPECT_EQ(settings.urlFrom, file);
    EXPECT_EQ(settings.user, "me");
    EXPECT_EQ(settings.secret, "s = 1");
    variables_["ZAN_URL"] = "embedded:b.cfg";
    variables_["ZAN_USER"] = "you";
    variables_["ZAN_SECRET"] = "s2";
    settings = resolved();
    EXPECT_EQ(settings.url + settings.urlFrom, "embedded:b.cfgZAN_URL");
    EXPECT_EQ(settings.user + settings.secret, "yous2");
    GlobalOptions options;
    options.url = "embedded:c.cfg";
    options.user = "she";
    settings = resolved(options);
    EXPECT_EQ(settings.url + settings.urlFrom, "embedded:c.cfg--url");
    EXPECT_EQ(settings.user + settings.secret, "shes2");
}

TEST_F(SettingsTest, NeedNoFile) {
    Settings const settings = resolved();
    EXPECT_EQ(settings.url, "");
    EXPECT_NE(settings.user, "") << "the login name";
    EXPECT_TRUE(settings.warnings.empty());
}

TEST_F(SettingsTest, FileOfAnOptionHasToBeThere) {
    GlobalOptions options;
    options.config = folder_ + "/none";
    EXPECT_EQ(failureOf(options), folder_ + "/none: cannot be read: No such file or directory");
}

TEST_F(SettingsTest, TellFileAndLineOfWhatIsWrongInIt) {
    std::string const file = writeConfig("url=embedded:demo\n\ncolour=red\n");
    EXPECT_EQ(failureOf(),
              file + ":3: nobody knows the key \"colour\"; url, user or secret would be right");
    writeConfig("embedded:demo\n");
    EXPECT_EQ(failureOf(), file + ":1: no setting; a line such as url = embedded:sessions.cfg "
                                  "would be right");
}

TEST_F(SettingsTest, WarnOfASecretThatOthersCanRead) {
    std::string const file = writeConfig("secret=x\n", false);
    ASSERT_EQ(resolved().warnings.size(), 1U);
    EXPECT_EQ(resolved().warnings.front(),
              file + " holds a secret and others can read it; chmod 600 would be right");
    writeConfig("secret=x\n");
    EXPECT_TRUE(resolved().warnings.empty());
    writeConfig("user=x\n", false);
    EXPECT_TRUE(resolved().warnings.empty());
}

TEST_F(SettingsTest, WarnOfASecretOnTheCommandLine) {
    GlobalOptions options;
    options.secret = "x";
    EXPECT_EQ(resolved(options).warnings.size(), 1U);
    options = {};
    options.url = "demo://me:secret@host/path";
    EXPECT_EQ(resolved(options).warnings.size(), 1U);
    options.url = "demo://me@host:5001/path";
    EXPECT_TRUE(resolved(options).warnings.empty());
}

TEST_F(SettingsTest, FileLiesInTheHomeFolderWhenNothingElseIsSaid) {
    variables_ = {{"HOME", "/home/me"}};
    EXPECT_EQ(resolved().configFile, "/home/me/.config/zan/config");
    variables_["XDG_CONFIG_HOME"] = "relative";
    EXPECT_EQ(resolved().configFile, "/home/me/.config/zan/config");
}

} // namespace
