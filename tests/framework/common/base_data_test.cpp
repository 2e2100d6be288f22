/*
 * Tests the text tables that game data is loaded from: sections in brackets, key=value lines, and
 * an integer ID that leads back to the section name. Most tests feed text straight to the parser,
 * while the later ones go through files, using a scratch device whose data folder and app package
 * live in a temporary directory. Ordinary tables are read from the writable folder and the
 * language table from the package, which may be a zip. A missing file gives an empty table and a
 * log line, whereas bad text throws and leaves the previous contents in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "framework/common/BaseData.h"
#include "framework/common/LocalLanguageData.h"
#include "framework/common/TableText.h"
#include "platform/content.h"
#include "platform/device.h"
#include "platform/log.h"
#include "support/temp_dir.h"

namespace {

// A game table as the game code writes one, with its converters opened up.
class TestTable : public BaseData {
  public:
    using BaseData::GetFloatArray;
    using BaseData::GetInt;
    using BaseData::GetIntArray;
    using BaseData::GetKeyByID;
    using BaseData::GetStringArray;
    using BaseData::GetVector;
    using BaseData::InitData;
    using BaseData::InitDataFromText;
    using BaseData::m_dictData;
};

// The file name is only a label for error messages; nothing is read from disk here.
TestTable Parsed(const std::string& text) {
    TestTable table;
    table.InitDataFromText(text, "Hero.txt");
    return table;
}

// A device whose folders are in a fresh scratch folder; its app package is a zip with the given
// package entries.
class TableFolders {
  public:
    // Linux is the default, for which the package is a plain folder; Android reads the same
    // entries from the zip.
    explicit TableFolders(engine::PlatformKind platform = engine::PlatformKind::Linux)
        : device_(Profile(platform)) {}

    void WriteWritable(const std::string& file, const std::string& text) const {
        temp_.Write("data/DownLoad/Datas/" + file, text);
    }
    // Writes the text both as a plain file and as a zip entry, so one call serves either platform.
    // The zip is written again after each added entry and so holds the entries added so far.
    void WritePackage(const std::string& file, const std::string& text) {
        temp_.Write("package/DownLoad/Datas/" + file, text);
        package_.Add("assets/DownLoad/Datas/" + file, text);
        package_.Write(temp_ / "game.apk");
    }

  private:
    // Runs while device_ is being initialised and reads temp_, so it must not touch members
    // declared after package_.
    engine::DeviceProfile Profile(engine::PlatformKind platform) const {
        engine::DeviceProfile profile;
        profile.platform = platform;
        profile.writableDataFolder = (temp_ / "data").string();
        profile.packageDataFolder = (temp_ / "package").string();
        profile.appPackagePath = (temp_ / "game.apk").string();
        return profile;
    }

    // The order of these members matters. temp_ has to exist before device_ is built from its
    // paths, and in destruction device_ goes first, so the folder is still there while the device
    // refers to it.
    test_support::TempDir temp_;
    engine::ZipWriter package_;
    engine::ScopedDevice device_;
};

}  // namespace

TEST(BaseDataTest, ReadsSectionsKeysAndIds) {
    // A section line loses its first and last character and is then trimmed, so "[Her" without a
    // bracket becomes "He". An entry is split at its first '=' and the two halves are kept
    // untrimmed: "HP = 10" gives the key "HP " and the value " 10".
    const TestTable table = Parsed(
        "[ Hero ]\nID=7\nHP = 10\nDesc=a=b=c\nName=\n=x\n"
        "[Her\nID=7=x\nID = 8\n"
        "[Boss]\nID= -3 \n");
    // Counts the sections Hero, He and Boss, including He, which has no registered ID.
    EXPECT_EQ(table.GetDataNum(), 3);
    EXPECT_TRUE(table.HasID(7));
    EXPECT_EQ(table.GetKeyByID(7), "Hero");
    EXPECT_EQ(table.GetID("Hero"), 7);
    // The line is trimmed at its ends, leaving the value " -3"; the blank after '=' does not
    // prevent it from being read as a number.
    EXPECT_EQ(table.GetID("Boss"), -3);
    EXPECT_TRUE(table.HasID(-3));
    const auto& hero = table.m_dictData.at("Hero");
    EXPECT_EQ(hero.at("HP "), " 10");
    EXPECT_EQ(hero.at("Desc"), "a=b=c");
    EXPECT_EQ(hero.at("Name"), "");
    EXPECT_EQ(hero.at(""), "x");
    // "ID=7=x" and "ID = 8" are ordinary entries of "Her" and register nothing.
    const auto& her = table.m_dictData.at("He");
    EXPECT_EQ(her.at("ID"), "7=x");
    EXPECT_EQ(her.at("ID "), " 8");
    EXPECT_FALSE(table.HasID(8));
    // Two different errors: He exists but its ID entry is "7=x", while Nope is not a section at
    // all.
    EXPECT_THROW(table.GetID("He"), std::invalid_argument);
    EXPECT_THROW(table.GetID("Nope"), std::out_of_range);
    EXPECT_THROW(table.GetKeyByID(99), std::out_of_range);
}

TEST(BaseDataTest, LineEndsBlanksAndByteOrderMarkDoNotChangeTheTable) {
    const std::string plain = "[A]\nID=1\nk=v\n[B]\nID=2\nx=y z\n";
    // Differs from plain by a byte order mark, CRLF line ends, blank lines, and blanks or a tab
    // around lines. The space inside "y z" stays, because only the ends of a line are trimmed.
    const std::string messy =
        "\xEF\xBB\xBF  [A]  \r\n\tID=1\r\n k=v \r\n\r\n   \r\n[B]\r\nID=2\r\nx=y z\r\n\r\n";
    const TestTable a = Parsed(plain);
    const TestTable b = Parsed(messy);
    EXPECT_EQ(a.m_dictData, b.m_dictData);
    EXPECT_EQ(b.GetKeyByID(2), "B");
    EXPECT_EQ(b.GetDataNum(), 2);
}

TEST(BaseDataTest, UnicodeSpacesTrimLikeBlanks) {
    // U+3000 (ideographic space) and U+00A0 (no-break space) around lines and section names, and
    // a line of nothing else.
    const std::string plain = "[A]\nID=1\nk=v\n";
    // The literal is broken before the "A" because a hex escape takes as many hex digits as
    // follow, and \xA0A would be read as one number.
    const std::string spaced =
        "\xE3\x80\x80[\xC2\xA0"
        "A\xE3\x80\x80]\xC2\xA0\n\xE3\x80\x80\xC2\xA0\nID=1\xE3\x80\x80\n"
        "\xC2\xA0k=v\n";
    const TestTable a = Parsed(plain);
    const TestTable b = Parsed(spaced);
    EXPECT_EQ(a.m_dictData, b.m_dictData);
    EXPECT_EQ(b.GetKeyByID(1), "A");
}

TEST(BaseDataTest, ASectionLineLosesItsWholeLastCharacter) {
    // The last character is dropped whether or not it is a bracket, and it is dropped as a whole
    // UTF-8 character. In the first row the three bytes E4 B8 AD go together; cutting one byte
    // would leave "Hero" with a broken tail. A lone "[中" therefore names the empty section.
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"[Hero\xE4\xB8\xAD", "Hero"},  // a three-byte character, not its last byte
        {"[\xE4\xB8\xAD]", "\xE4\xB8\xAD"},
        {"[Boss\xF0\x9F\x98\x80", "Boss"},
        {"[\xE4\xB8\xAD", ""},
        {"[Her\xB8", "Her"},  // a stray byte is one character
    };
    for (const auto& c : cases) {
        // The added ID makes the section name reachable through GetKeyByID(1), whatever the name
        // turned out to be.
        const TestTable table = Parsed(std::string(c.line) + "\nID=1\n");
        EXPECT_EQ(table.GetKeyByID(1), c.name) << c.line;
    }
}

TEST(BaseDataTest, TheUnnamedSectionMustBeDeclared) {
    // "[]" opens a section whose name is empty. That is different from entries standing before any
    // section, which are refused.
    const TestTable table = Parsed("[]\nk=v\n[A]\nID=1\n");
    EXPECT_EQ(table.m_dictData.at("").at("k"), "v");
    EXPECT_EQ(table.GetDataNum(), 2);
}

TEST(BaseDataTest, BadLinesNameTheFileAndTheLine) {
    const struct {
        const char* text;
        int line;
        const char* problem;
    } cases[] = {
        {"[A]\nID=1\njust text\n", 3, "'just text' has no '='"},
        {"k=v\n[A]\n", 1, "entry 'k=v' comes before any section"},
        {"[A]\n[B]\n\n[ A ]\n", 4, "section 'A' appears twice"},
        {"[A]\nk=1\nk=2\n", 3, "key 'k' appears twice in section 'A'"},
        {"[A]\nID=x\n", 2, "ID 'x' of section 'A' is not an integer"},
        {"[A]\nID=\n", 2, "ID '' of section 'A' is not an integer"},
        {"[A]\nID=99999999999\n", 2, "is not an integer"},
        {"[A]\nID=4\n[B]\nID=4\n", 4, "ID 4 of section 'B' is already section 'A'"},
        {"[A]\n  [  \n", 2, "'[' opens a section without a name"},
        {"\xEF\xBB\xBF[A]\r\nbad\r\n", 2, "'bad' has no '='"},
    };
    for (const auto& c : cases) {
        TestTable table;
        // Gives the table something to lose, so the checks after the catch can show that a failed
        // parse replaces nothing, not even with the sections read before the bad line.
        table.InitDataFromText("[Old]\nID=1\n", "Hero.txt");
        try {
            table.InitDataFromText(c.text, "Hero.txt");
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const DataTableError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_EQ(error.fileName(), "Hero.txt");
            const std::string expected = "Hero.txt:" + std::to_string(c.line) + ": ";
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with file and line.
            EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
        }
        // The rejected text changed nothing.
        EXPECT_EQ(table.GetDataNum(), 1);
        EXPECT_EQ(table.GetKeyByID(1), "Old");
    }
}

TEST(BaseDataTest, Converters) {
    const TestTable table;
    EXPECT_EQ(table.GetInt(""), 0);
    EXPECT_EQ(table.GetInt(" 12 "), 12);
    EXPECT_EQ(table.GetInt("-7"), -7);
    // An empty text gives no list at all, not a list with one empty item, while GetInt turns the
    // same text into 0.
    EXPECT_FALSE(table.GetIntArray(""));
    EXPECT_EQ(table.GetIntArray("1, 2,-3"), (std::vector<std::int32_t>{1, 2, -3}));
    EXPECT_EQ(table.GetFloatArray("1.5,2"), (std::vector<float>{1.5f, 2.0f}));
    EXPECT_FALSE(table.GetFloatArray(""));
    EXPECT_FALSE(table.GetStringArray(""));
    // String items are kept as they stand, empty ones and blanks included. Number lists are
    // stricter: blanks around an item are accepted, but an empty item is an error.
    EXPECT_EQ(table.GetStringArray("a,,b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(table.GetStringArray(" a "), (std::vector<std::string>{" a "}));
    EXPECT_EQ(table.GetVector("1,2,3"), engine::Vector3(1, 2, 3));
    EXPECT_EQ(table.GetVector(" 1.5 ,-2, 0.25"), engine::Vector3(1.5f, -2, 0.25f));
    // A wrong number of parts gives the zero vector without an error. Only a text with three
    // parts, such as "1,a,3" below, throws for a part that is not a number.
    for (const char* other : {"1,2", "1,2,3,4", ""}) {
        EXPECT_EQ(table.GetVector(other), engine::Vector3(0, 0, 0)) << other;
    }
    // The message names the failing item and adds the whole text only when the item came from a
    // longer list. 2147483648 is one more than the largest 32-bit integer.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {{"12a", "'12a' is not an integer"},
               {"1,,2", "'' is not an integer (in '1,,2')"},
               {"1,x", "'x' is not an integer (in '1,x')"},
               {"2147483648", "'2147483648' is not an integer"}};
    for (const auto& c : bad) {
        try {
            table.GetIntArray(c.text);
            if (std::string(c.text).find(',') == std::string::npos) {
                table.GetInt(c.text);
            }
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_THROW(table.GetInt("1,2"), std::invalid_argument);
    EXPECT_THROW(table.GetFloatArray("1,,2"), std::invalid_argument);
    EXPECT_THROW(table.GetFloatArray("1;2"), std::invalid_argument);
    EXPECT_THROW(table.GetVector("1,a,3"), std::invalid_argument);
}

TEST(BaseDataTest, TablesComeFromTheWritableDataFolder) {
    TableFolders folders;
    TestTable missing;
    // A table without a file loads as an empty one and does not throw.
    missing.InitData("Missing.txt");
    EXPECT_EQ(missing.GetDataNum(), 0);
    EXPECT_FALSE(missing.HasID(0));

    folders.WriteWritable("Hero.txt", "\xEF\xBB\xBF[Hero]\r\nID=3\r\n");
    // The same table with other content in the package: finding ID 3 and not 4 shows that the
    // writable folder was used.
    folders.WritePackage("Hero.txt", "[Other]\nID=4\n");
    TestTable hero;
    hero.InitData("Hero.txt");
    EXPECT_EQ(hero.GetKeyByID(3), "Hero");

    folders.WriteWritable("Bad.txt", "[Hero]\nnothing\n");
    TestTable bad;
    // Only absence is tolerated. A file that exists but does not parse throws through InitData.
    EXPECT_THROW(bad.InitData("Bad.txt"), DataTableError);
}

TEST(BaseDataTest, TheLanguageTableComesFromThePackage) {
    // A plain folder on desktops, the app package's zip on Android.
    for (const auto platform : {engine::PlatformKind::Linux, engine::PlatformKind::Android}) {
        TableFolders folders(platform);
        // A decoy in the writable folder; were it read, the table would have one section and the
        // English text "wrong".
        folders.WriteWritable("LocalLanguage.txt", "[Writable]\nID=1\nEnglish=wrong\n");
        folders.WritePackage(
            "LocalLanguage.txt",
            "\xEF\xBB\xBF[Retry]\r\nID=1\r\nChinese=重试\r\nEnglish=Retry\r\nOldChinese=重試\r\n"
            "[Half]\nID=2\nEnglish=Only\n");
        // The constructor loads the table, so the device and its files must be set up before this
        // line.
        const LocalLanguageData language;
        EXPECT_EQ(language.GetDataNum(), 2);
        EXPECT_EQ(language.GetChinese(1), "重试");
        EXPECT_EQ(language.GetEnglish(1), "Retry");
        EXPECT_EQ(language.GetOldChinese(1), "重試");
        EXPECT_EQ(language.GetEnglish(2), "Only");
        // Section Half exists but has no Chinese entry, and ID 3 has no section; both cases throw
        // the same error type instead of returning an empty text.
        EXPECT_THROW(language.GetChinese(2), std::out_of_range);
        EXPECT_THROW(language.GetEnglish(3), std::out_of_range);
    }
    // Neither the plain folder nor the zip has been written, so on Android the app package itself
    // is absent. The result is still an empty table.
    for (const auto platform : {engine::PlatformKind::Linux, engine::PlatformKind::Android}) {
        TableFolders folders(platform);  // no package file at all
        const LocalLanguageData empty;
        EXPECT_EQ(empty.GetDataNum(), 0);
    }
}

TEST(BaseDataTest, PackageAddressesByPlatform) {
    engine::DeviceProfile device;
    device.appPackagePath = "/apps/game.apk";
    device.packageDataFolder = "/pkg";
    const struct {
        engine::PlatformKind platform;
        bool developmentRun;
        const char* address;
    } cases[] = {
        {engine::PlatformKind::Android, false,
         "jar:file:///apps/game.apk!/assets/DownLoad/Datas/T.txt"},
        {engine::PlatformKind::IPhone, false, "file:///pkg/DownLoad/Datas/T.txt"},
        {engine::PlatformKind::MacEditor, true, "file:///pkg/DownLoad/Datas/T.txt"},
        {engine::PlatformKind::MacEditor, false, "/pkg/DownLoad/Datas/T.txt"},
        {engine::PlatformKind::WindowsEditor, true, "/pkg/DownLoad/Datas/T.txt"},
        {engine::PlatformKind::Linux, false, "/pkg/DownLoad/Datas/T.txt"},
    };
    for (const auto& c : cases) {
        device.platform = c.platform;
        device.desktopDevelopmentRun = c.developmentRun;
        // Installed after the row's platform and flag are set, and renewed for each row, since
        // PackageAddress takes no device argument and reads the current one.
        engine::ScopedDevice current(device);
        EXPECT_EQ(TableText::PackageAddress("T.txt"), c.address);
    }
}

TEST(BaseDataTest, AMissingTableSaysAtLoadWhereItWasLookedFor) {
    TableFolders folders;
    folders.WriteWritable("Items.txt", "[Sword]\nID=7\n");
    // The scratch paths are known only at run time, so the expected log lines are put together
    // from the active profile.
    const std::string data = engine::Device::profile().writableDataFolder;
    const std::string package = engine::Device::profile().packageDataFolder;
    struct Case {
        const char* file;
        std::string logged;  // empty: nothing logged
    };
    // The folder is chosen by file name. LocalLanguage.txt is looked for in the package even
    // though it is loaded here through an ordinary table, and Itemz.txt in the writable folder.
    const Case cases[] = {
        {"Itemz.txt", "Data table Itemz.txt not found at " + data +
                          "/DownLoad/Datas/Itemz.txt; the table is empty"},
        {"LocalLanguage.txt", "Data table LocalLanguage.txt not found at " + package +
                                  "/DownLoad/Datas/LocalLanguage.txt; the table is empty"},
        {"Items.txt", ""},
    };
    for (const Case& c : cases) {
        // Capturing has to start before InitData, because the line is logged during the load and
        // not at the first failed lookup.
        engine::ScopedLogCapture log;
        TestTable table;
        table.InitData(c.file);
        if (c.logged.empty()) {
            EXPECT_TRUE(log.lines().empty()) << c.file;
            EXPECT_EQ(table.GetKeyByID(7), "Sword");
        } else {
            // Comparing the whole list also makes sure that the missing file is reported exactly
            // once.
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged});
            EXPECT_THROW(table.GetKeyByID(7), std::out_of_range);  // the later error stays
        }
    }
}

TEST(BaseDataTest, ADeviceWithoutAWritableDataFolderIsAnErrorNamingTheSetting) {
    // Only the platform is set. An unset folder is a setup error and throws, unlike a missing
    // file, which just gives an empty table; the message must quote the setting's name.
    engine::DeviceProfile profile;
    profile.platform = engine::PlatformKind::Linux;
    const engine::ScopedDevice device(profile);
    TestTable table;
    try {
        table.InitData("Items.txt");
        ADD_FAILURE() << "read a table without a data folder";
    } catch (const engine::DeviceProfileError& error) {
        EXPECT_NE(std::string(error.what()).find("\"writableDataFolder\""), std::string::npos);
    }
}
