// The configuration file and the printer-codes file: start-up defaults, the
// record round trip, short files, and the printer port targets.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "model/editor_state.h"
#include "model/file_io.h"
#include "model/formats.h"
#include "model/settings.h"

#include "model/program_state.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using test::ReadFile;
using test::WriteFile;

// Each test gets its own settings directory.
class SettingsTest : public ::testing::Test {
 protected:
  // These tests work on program-wide globals, so each starts from the same known state. Both
  // colours are 31, the value the tests expect whenever no file supplies one.
  void SetUp() override {
    SettingsDir = dir.string();
    ed.NormalColour = 31;
    Config = DefaultConfig(31);
    ResetPrinterCodes();
    // A port variable in the environment wins over the port settings file, so one inherited from
    // the user's shell would change the targets tested below.
    for (const char* v : {"COBALT_LPT1", "COBALT_LPT2", "COBALT_LPT3"}) unsetenv(v);
  }
  // Puts the globals back for whatever test runs next in this process, including the clock, which
  // the first test fixes.
  void TearDown() override {
    SettingsDir.clear();
    SetClockForTest(std::nullopt);
    Config = DefaultConfig(31);
    ResetPrinterCodes();
    for (const char* v : {"COBALT_LPT1", "COBALT_LPT2", "COBALT_LPT3"}) unsetenv(v);
  }
  // Must stay declared before dir: members are initialised in declaration order, and dir copies
  // its path.
  test::ScratchDir scratch{"settings"};
  fs::path dir = scratch.path;
};

// A 172-byte record with recognisable reserved bytes.
std::string SampleRecord() {
  std::string r(172, '\0');
  // Byte i holds i + 1, so the values 1 to 172 are all different and a lost or shifted reserved
  // byte shows up in a comparison. The lines below then overwrite the bytes that hold settings.
  for (int i = 0; i < 172; ++i) r[i] = static_cast<char>(i + 1);
  r[46] = 0x1E;
  r[48] = '7';
  r[49] = 'F';
  r[50] = '1';
  r[51] = '2';
  r[52] = '1';
  // Two bytes of 0xFF read as a signed 16-bit -1, which is what the round trip test expects in
  // BrightBackground.
  r[162] = '\xFF';
  r[163] = '\xFF';
  return r;
}

TEST_F(SettingsTest, MissingFilesGiveStartUpDefaults) {
  EXPECT_FALSE(LoadSettings());
  EXPECT_EQ(Config.ScreenColour, 31);  // the start-up colour
  EXPECT_EQ(Config.DateFormat, '1');
  EXPECT_EQ(Config.Language, 0);
  EXPECT_EQ(Config.TimeFormat, 0);
  EXPECT_EQ(Config.SuppressZeros, '1');
  EXPECT_EQ(Config.ThousandsSeparator, '2');
  EXPECT_EQ(Config.BrightBackground, 0);
  for (int e = 1; e <= 30; ++e) EXPECT_EQ(PrinterCodeTable[e], "") << e;

  // The first stamps: format "1", English names, 24-hour time.
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so 92 and 4 mean May 1992. The seconds stay zero
  // from the initialiser, hence the ":00" expected below.
  tm.tm_year = 92;
  tm.tm_mon = 4;
  tm.tm_mday = 25;
  tm.tm_hour = 15;
  tm.tm_min = 35;
  SetClockForTest(tm);
  EXPECT_EQ(FormatDate(), "May 25, 1992");
  EXPECT_EQ(FormatTime(), "15:35:00");
}

TEST_F(SettingsTest, RecordRoundTripKeepsReservedAndTrailingBytes) {
  const std::string trailing = "TRAILING BYTES\x01\x02";
  WriteFile(dir / "CB.cfg", SampleRecord() + trailing);
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ(Config.ScreenColour, 0x1E);
  EXPECT_EQ(Config.DateFormat, '7');
  EXPECT_EQ(Config.Language, 'F');
  EXPECT_EQ(Config.TimeFormat, '1');
  EXPECT_EQ(Config.SuppressZeros, '2');
  EXPECT_EQ(Config.ThousandsSeparator, '1');
  EXPECT_EQ(Config.BrightBackground, -1);

  // Only three settings change, so every other byte of the saved file has to come from what was
  // loaded.
  Config.DateFormat = '9';
  Config.ScreenColour = 0x70;
  Config.BrightBackground = 0;
  SaveConfig();

  std::string expected = SampleRecord();
  expected[48] = '9';
  expected[46] = 0x70;
  expected[162] = expected[163] = 0;
  EXPECT_EQ(ReadFile(dir / "CB.cfg"), expected + trailing);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, ColourByteZeroStartsWhiteOnBlack) {
  std::string r = SampleRecord();
  r[46] = 0;
  WriteFile(dir / "CB.cfg", r);
  ASSERT_TRUE(LoadSettings());
  // A stored zero is not treated as a missing byte: it gives 15, not the start-up colour 31.
  EXPECT_EQ(Config.ScreenColour, 15);
}

TEST_F(SettingsTest, FileNameIsFoundWhateverItsCase) {
  WriteFile(dir / "cb.CFG", SampleRecord());
  EXPECT_TRUE(LoadSettings());
  // The directory's name is looked up the same way.
  fs::create_directory(dir / "Conf");
  WriteFile(dir / "Conf" / "CB.CFG", SampleRecord());
  // Differs from the directory on disk only in case. The last check of this test therefore needs a
  // file system that tells case apart, and shows that saving went to the existing directory
  // instead of making a second one.
  SettingsDir = (dir / "CONF").string();
  EXPECT_TRUE(LoadSettings());
  Config.Language = 'E';
  SaveConfig();
  EXPECT_EQ(ReadFile(dir / "Conf" / "CB.CFG")[49], 'E');
  EXPECT_FALSE(fs::exists(dir / "CONF"));
}

TEST_F(SettingsTest, ShortFileKeepsItsBytesAndDefaultsTheRest) {
  // Ten bytes: nothing named is in them; they are kept, the rest defaults.
  WriteFile(dir / "CB.cfg", "0123456789");
  // True even for ten bytes: the result says that a file was found, not that it was complete.
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ(Config.ScreenColour, 31);
  EXPECT_EQ(Config.DateFormat, '1');
  EXPECT_EQ(Config.SuppressZeros, '1');
  EXPECT_EQ(Config.ThousandsSeparator, '2');
  SaveConfig();
  std::string saved = ReadFile(dir / "CB.cfg");
  // Saving pads the record to its full length, with the defaults written at their own offsets.
  ASSERT_EQ(saved.size(), 172u);
  EXPECT_EQ(saved.substr(0, 10), "0123456789");
  EXPECT_EQ(saved[46], 31);
  EXPECT_EQ(saved[48], '1');

  // Fifty bytes hold the colour (with its rule) and the date format only.
  std::string fifty = SampleRecord().substr(0, 50);
  fifty[46] = 0;
  WriteFile(dir / "CB.cfg", fifty);
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ(Config.ScreenColour, 15);
  EXPECT_EQ(Config.DateFormat, '7');
  // Offset 49 is the last of the fifty bytes, so the language still comes from the file; the time
  // format at offset 50 is the first setting to default.
  EXPECT_EQ(Config.Language, 'F');
  EXPECT_EQ(Config.TimeFormat, 0);
  EXPECT_EQ(Config.SuppressZeros, '1');
  EXPECT_EQ(Config.BrightBackground, 0);
}

TEST_F(SettingsTest, SaveWithoutFileCreatesZeroedRecord) {
  EXPECT_FALSE(LoadSettings());
  Config.Language = 'D';
  SaveConfig();
  std::string saved = ReadFile(dir / "CB.cfg");
  // With no file to take reserved bytes from, they are zero. Offset 50 is zero too, because the
  // time format defaults to 0.
  std::string expected(172, '\0');
  expected[46] = 31;
  expected[48] = '1';
  expected[49] = 'D';
  expected[51] = '1';
  expected[52] = '2';
  EXPECT_EQ(saved, expected);
}

// The office settings live in CB-Office.cfg: at the defaults no such file is
// written and CB.cfg is byte for byte what it always was; changed settings
// are written and read back, and CB.cfg still holds only its 172 bytes.
TEST_F(SettingsTest, OfficeSettingsRoundTripBesideAnUnchangedRecord) {
  EXPECT_FALSE(LoadSettings());
  SaveConfig();
  std::string defaults(172, '\0');
  defaults[46] = 31;
  defaults[48] = '1';
  defaults[51] = '1';
  defaults[52] = '2';
  EXPECT_EQ(ReadFile(dir / "CB.cfg"), defaults);
  EXPECT_FALSE(fs::exists(dir / kOfficeSettingsFileName));

  OfficeSettings office;
  office.numberStyle = NumberStyle::Comma;
  office.leadingMinus = true;
  office.currency = "Fr.";
  office.currencyAfter = true;
  office.date = ExtraDate::Iso;
  Config.office = office;
  SaveConfig();
  EXPECT_EQ(ReadFile(dir / "CB.cfg"), defaults);
  EXPECT_EQ(ReadFile(dir / kOfficeSettingsFileName),
            "# Cobalt-K settings for offices outside the US (the Options dialog writes them)\n"
            "number-style = 1.234,50\nleading-minus = yes\ncurrency = \"Fr.\"\n"
            "currency-position = after\ndate-format = yyyy-mm-dd\n");
  Config = DefaultConfig(31);
  EXPECT_TRUE(LoadSettings());
  EXPECT_EQ(Config.office, office);

  // Back at the defaults the file stays, saying so.
  Config.office = OfficeSettings{};
  SaveConfig();
  Config.office = office;
  LoadSettings();
  EXPECT_EQ(Config.office, OfficeSettings{});
  EXPECT_EQ(ReadFile(dir / "CB.cfg"), defaults);
}

// A file written by hand: symbols in UTF-8 become code page 437, a line
// that is not understood is skipped and named.
TEST_F(SettingsTest, OfficeSettingsTextByHand) {
  std::string problems;
  const OfficeSettings o = OfficeSettingsFromText(
      "number-style = 1 234,50\r\n\ncurrency = \xC2\xA3\n  currency-position=after \n"
      "date-format = dd/mm/yyyy\nnumber-style = 1;234\ncurrency = \"12\"\ncolour = red\n",
      &problems);
  EXPECT_EQ(o.numberStyle, NumberStyle::Space);
  EXPECT_EQ(o.currency, "\x9C");
  EXPECT_TRUE(o.currencyAfter);
  EXPECT_EQ(o.date, ExtraDate::SlashDmy);
  EXPECT_FALSE(o.leadingMinus);
  EXPECT_EQ(problems,
            "line 6: \"number-style = 1;234\" is not understood\n"
            "line 7: \"currency = \"12\"\" is not understood\n"
            "line 8: \"colour = red\" is not understood\n");
  for (const char* bad : {"", "EURO!", " $", "1$", "\xE6", "a,b"})
    EXPECT_FALSE(UsableCurrencySymbol(bad)) << bad;
  for (const char* good : {"$", "\x9C", "EUR", "Fr.", "kr"}) EXPECT_TRUE(UsableCurrencySymbol(good)) << good;
}

TEST_F(SettingsTest, SaveReplacesTheFileALinkNames) {
  WriteFile(dir / "real.cfg", SampleRecord());
  fs::create_symlink(dir / "real.cfg", dir / "CB.cfg");
  // An unusual mode, so that the check at the end can tell a kept mode from one given to a newly
  // created file.
  chmod((dir / "real.cfg").c_str(), 0640);
  ASSERT_TRUE(LoadSettings());
  Config.Language = 'I';
  SaveConfig();
  EXPECT_TRUE(fs::is_symlink(dir / "CB.cfg"));
  EXPECT_EQ(ReadFile(dir / "real.cfg")[49], 'I');
  EXPECT_EQ(fs::status(dir / "real.cfg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A printer-codes file: block A descriptions, block B codes.
std::string PrinterCodesFile() {
  // Both blocks are 512 bytes, and each replace below swaps equal lengths so that they stay so.
  std::string a(512, ' '), b(512, ' ');
  a.replace(1, 21, "My printer codes     ");
  b.replace(1, 21, "codes title          ");
  for (int e = 1; e <= 30; ++e) {
    std::string desc = "Desc " + std::to_string(e);
    desc.resize(10, ' ');
    // Entry e starts at 32 + (e - 1) * 10: entry 1 at 32, entry 30 at 322. Codes use the same
    // offsets in their own block.
    a.replace(32 + (e - 1) * 10, 10, desc);
  }
  // Five code characters and five zeros fill the ten-byte entry; the zeros are added as a counted
  // string because a plain literal would end at the first one.
  b.replace(32, 10, std::string("\x1B(s3B") + std::string(5, '\0'));  // entry 1: bold
  b.replace(32 + 29 * 10, 10, "  \x1B&l1O   ");                        // entry 30
  return a + b;
}

TEST_F(SettingsTest, PrinterCodesFromBothBlocks) {
  WriteFile(dir / "CB-Ptr.Xfg", PrinterCodesFile() + "ignored tail");
  LoadSettings();
  EXPECT_EQ(PrinterCodesTitle, "My printer codes     ");
  EXPECT_EQ(PrinterCodeDescriptions[1], "Desc 1    ");
  EXPECT_EQ(PrinterCodeDescriptions[30], "Desc 30   ");
  // A table entry is 40 characters: the ten bytes from the file, zeros included, then thirty
  // blanks.
  EXPECT_EQ(PrinterCodeTable[1], std::string("\x1B(s3B") + std::string(5, '\0') +
                                     std::string(30, ' '));
  EXPECT_EQ(PrinterCodeTable[30].substr(0, 10), "  \x1B&l1O   ");
  EXPECT_EQ(PrinterCodeTable[30].size(), 40u);
  EXPECT_EQ(PrinterCodeTable[2], std::string(40, ' '));
}

TEST_F(SettingsTest, ShortPrinterCodesFileSendsNothingForMissingBytes) {
  // Only the first block and a little of the second: entries past the end
  // hold zero bytes (trimmed away when sent), never the descriptions.
  std::string file = PrinterCodesFile().substr(0, 512 + 40);
  WriteFile(dir / "CB-Ptr.Xfg", file);
  LoadSettings();
  // Forty bytes of the second block reach offset 39, so entry 1, at 32 to 41, has eight bytes in
  // the file and its last two past the end.
  EXPECT_EQ(PrinterCodeTable[1].substr(0, 8), std::string("\x1B(s3B") + std::string(3, '\0'));
  EXPECT_EQ(PrinterCodeTable[1].substr(8, 2), std::string(2, '\0'));
  // Entry 5 would start at offset 72 of the second block, wholly past the end, so its ten bytes
  // are zeros. Its description lies in the complete first block and survives.
  EXPECT_EQ(PrinterCodeTable[5], std::string(10, '\0') + std::string(30, ' '));
  EXPECT_EQ(PrinterCodeDescriptions[5], "Desc 5    ");

  WriteFile(dir / "CB-Ptr.Xfg", "x");
  LoadSettings();
  EXPECT_EQ(PrinterCodeTable[1], std::string(10, '\0') + std::string(30, ' '));
  // The title starts at offset 1, so a one-byte file holds none of it.
  EXPECT_EQ(PrinterCodesTitle, std::string(21, '\0'));
}

// The printer-codes file puts its bytes into every job: it is read only
// when no one but the user (or root, for an installed default) can change
// it, by the rule of the port settings file, and a refusal says why.
TEST_F(SettingsTest, PlantedPrinterCodesFileIsIgnored) {
  if (geteuid() != 0) GTEST_SKIP() << "the cases with other owners need root";
  const fs::path codes = dir / "CB-Ptr.Xfg";
  const fs::path elsewhere = dir / "elsewhere.xfg";
  WriteFile(elsewhere, PrinterCodesFile());
  chmod(elsewhere.c_str(), 0644);
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;  // empty: the file is used
  } cases[] = {
      {"the user's own, 644", [&] { fs::copy_file(elsewhere, codes); }, ""},
      {"another user's file",
       [&] { fs::copy_file(elsewhere, codes); chown(codes.c_str(), 65534, 65534); }, "it is not yours"},
      {"666", [&] { fs::copy_file(elsewhere, codes); chmod(codes.c_str(), 0666); }, "others can write it"},
      {"a link", [&] { fs::create_symlink(elsewhere, codes); }, "it is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(codes);
    c.make();
    LoadSettings();
    if (*c.reason == 0) {
      EXPECT_EQ(PrinterCodesRefusal, "");
      EXPECT_EQ(PrinterCodeTable[1].substr(0, 5), "\x1B(s3B");
    } else {
      EXPECT_EQ(PrinterCodesRefusal, std::string("CB-Ptr.Xfg refused, ") + c.reason);
      EXPECT_EQ(PrinterCodeTable[1], "");
      EXPECT_EQ(PrinterCodesTitle, "");
    }
  }
  fs::remove(codes);
  LoadSettings();
  EXPECT_EQ(PrinterCodesRefusal, "");  // a missing file is no refusal
}

TEST_F(SettingsTest, PrinterPortTargets) {
  EXPECT_EQ(PrinterPortTarget(1), "LPT1.PRN");
  EXPECT_EQ(PrinterPortTarget(3), "LPT3.PRN");
  // A port number outside the known ones falls back to the first port's default file.
  EXPECT_EQ(PrinterPortTarget(9), "LPT1.PRN");

  const fs::path ports = dir / kPortSettingsFileName;
  WriteFile(ports, "# ports\nlpt2=/dev/usb/lp0\nLPT3=|lp -d office\n");
  // Sets the mode outright so that the umask cannot leave the file writable by others, which would
  // get it refused.
  chmod(ports.c_str(), 0644);
  EXPECT_EQ(PrinterPortTarget(2), "/dev/usb/lp0");
  EXPECT_EQ(PrinterPortTarget(3), "|lp -d office");

  // Takes effect at the next call with no reload, and wins over the file's line for the same port.
  setenv("COBALT_LPT2", "|cat", 1);
  EXPECT_EQ(PrinterPortTarget(2), "|cat");
}

// The port settings file is used only when no one but the user can change
// it; a refused file sends every port to its default file and says why.
// Debian's usual umask makes it 664 in the user's private group: used.
TEST_F(SettingsTest, PortSettingsFileThatOthersCanChangeIsRefused) {
  // Only root may give a file to another user, as some of the cases do with chown.
  if (geteuid() != 0) GTEST_SKIP() << "the cases with other owners need root";
  const fs::path ports = dir / kPortSettingsFileName;
  const fs::path elsewhere = dir / "elsewhere.cfg";
  WriteFile(elsewhere, "LPT1=|lp -d office\nLPT2=/victim/file\n");
  chmod(elsewhere.c_str(), 0644);
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;  // empty: the file is used
  } cases[] = {
      {"664 in the user's private group",
       [&] { fs::copy_file(elsewhere, ports); chmod(ports.c_str(), 0664); }, ""},
      {"664 in a shared group",
       [&] { fs::copy_file(elsewhere, ports); chmod(ports.c_str(), 0664); chown(ports.c_str(), 0, 4); },
       "its group can write it"},
      {"666", [&] { fs::copy_file(elsewhere, ports); chmod(ports.c_str(), 0666); }, "others can write it"},
      {"another user's file",
       [&] { fs::copy_file(elsewhere, ports); chown(ports.c_str(), 1, 1); }, "it is not yours"},
      {"a link to a file the user owns", [&] { fs::create_symlink(elsewhere, ports); }, "it is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file, since copy_file and create_symlink both fail on an existing
    // target. Removing a link leaves the file it names in place.
    fs::remove(ports);
    c.make();
    // Starts non-empty to show that an accepted file clears the text.
    std::string refused = "stale";
    const std::string lpt1 = PrinterPortTarget(1, &refused);
    const std::string lpt2 = PrinterPortTarget(2);
    if (*c.reason == 0) {
      EXPECT_EQ(lpt1, "|lp -d office");
      EXPECT_EQ(lpt2, "/victim/file");
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_EQ(lpt1, "LPT1.PRN");
      EXPECT_EQ(lpt2, "LPT2.PRN");  // file targets follow the same rule
      EXPECT_EQ(refused, std::string("CB-Lpt.cfg refused, ") + c.reason +
                             "; using LPT1.PRN.  Press a key");
    }
  }
}

TEST_F(SettingsTest, PrinterPortWritesAFileAfreshAndPipesToACommand) {
  const fs::path out = dir / "job.prn";
  // Twenty bytes against the seven written below, so any old content left behind would show after
  // the new job.
  WriteFile(out, "an older, longer job");
  setenv("COBALT_LPT1", out.c_str(), 1);
  PrinterChannel ch = OpenPrinterPort(1);
  // The literal is split because E is a hex digit and would otherwise be read as part of the
  // escape.
  WritePrinter(ch, "\x1B" "E page");
  ClosePrinterPort(ch);
  EXPECT_EQ(ReadFile(out), "\x1B" "E page");

  const fs::path piped = dir / "piped.prn";
  // The leading bar makes the rest a shell command; the single quotes keep the path one word.
  setenv("COBALT_LPT2", ("|cat > '" + piped.string() + "'").c_str(), 1);
  ch = OpenPrinterPort(2);
  // Larger than the usual 64 KB Linux pipe buffer, so the write cannot finish until the command
  // has started reading.
  std::string job(100000, 'x');
  WritePrinter(ch, job);
  // Must come before the read: the file is complete only once the command has seen the end of its
  // input and finished.
  ClosePrinterPort(ch);
  EXPECT_EQ(ReadFile(piped), job);
}

}  // namespace
