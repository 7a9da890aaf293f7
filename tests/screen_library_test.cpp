// The screen library reader over small library files built here, and the
// shipped library: every menu and help screen, its rows and hot letters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/screen_library.h"
#include "support.h"
#include "dialogs/menus.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCellCount = -100000;  // store the number of cell words

// One index entry of a library under construction.
struct Entry {
  std::string name;  // raw 8 bytes (shorter names are padded with spaces)
  std::string text = "entry text";
  uint32_t position = 0;  // 0: just after the index, where the cells go
  int top = 2, left = 3, bottom = 4, right = 22;
  int count = kCellCount; // the stored word count
  int value = 7;
  std::vector<uint16_t> cells;
};

// An entry named `name` holding `cells`.
Entry Named(const std::string& name, std::vector<uint16_t> cells = {0x0741}) {
  Entry e;
  e.name = name;
  e.cells = std::move(cells);
  return e;
}

// Three rows of twenty blanks in attribute 0x1F, as three runs.
std::vector<uint16_t> BlankRuns() {
  std::vector<uint16_t> w;
  for (int r = 0; r < 3; ++r) w.insert(w.end(), {0x001A, 20, 0x1F20});
  return w;
}

// Writes a library: a header record, the entries, then their cells (each
// entry's position pointing at its own cells unless it sets one); `blankAfter`
// adds a blank entry after the index.
std::string WriteLibrary(const fs::path& file, std::vector<Entry> entries, bool blankAfter = true,
                         size_t truncateTo = 0) {
  std::string out(37, 'H');
  size_t records = entries.size() + 1 + (blankAfter ? 1 : 0);
  size_t dataAt = records * 37;
  std::string data;
  for (Entry& e : entries) {
    std::string rec(37, '\0');
    std::string name = e.name.size() >= 8 ? e.name.substr(0, 8) : e.name + std::string(8 - e.name.size(), ' ');
    rec.replace(0, 8, name);
    std::string text = (e.text + std::string(15, ' ')).substr(0, 15);
    rec.replace(8, 15, text);
    uint32_t pos = e.position ? e.position : uint32_t(dataAt + data.size() + 1);
    for (int i = 0; i < 4; ++i) rec[23 + i] = char(pos >> (8 * i));
    rec[27] = char(e.top);
    rec[28] = char(e.left);
    rec[29] = char(e.bottom);
    rec[30] = char(e.right);
    int count = e.count == kCellCount ? int(e.cells.size()) : e.count;
    rec[31] = char(count & 0xFF);
    rec[32] = char((count >> 8) & 0xFF);
    rec[33] = char(e.value & 0xFF);
    rec[34] = char((e.value >> 8) & 0xFF);
    out += rec;
    for (uint16_t w : e.cells) {
      data.push_back(char(w & 0xFF));
      data.push_back(char(w >> 8));
    }
  }
  if (blankAfter) out += std::string(37, ' ');
  out += data;
  if (truncateTo) out.resize(truncateTo);
  test::WriteFile(file, out);
  std::string base = file.string();
  return base.substr(0, base.size() - 4);  // without ".SCL"
}

// Result of one LoadScreen call.
struct Loaded {
  std::vector<uint16_t> buffer;
  std::string name, text = "unchanged";
  int top = -5, left = -5, bottom = -5, right = -5, count = -5, status = -5;
};

Loaded Load(const std::string& base, const std::string& name) {
  Loaded l;
  l.name = name;
  LoadScreen(l.buffer, base, l.name, l.text, l.top, l.left, l.bottom, l.right, l.count, l.status);
  return l;
}

class ScreenLibraryTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch{"scl"};
  fs::path dir = scratch.path, file = dir / "LIB.SCL";
};

TEST_F(ScreenLibraryTest, FindsByNameWithoutRegardToCase) {
  Entry a = Named("MENU1", {0x7041}), b = Named("EDIT", BlankRuns());
  b.value = -3;
  std::string base = WriteLibrary(file, {a, b});
  Loaded l = Load(base, "edit   ");
  EXPECT_EQ(l.name, "EDIT");  // the caller's name is made capitals, trailing blanks cut
  EXPECT_EQ(l.status, 18);
  EXPECT_EQ(l.count, 9);
  EXPECT_EQ(l.text, "entry text     ");
  EXPECT_EQ(l.top, 2);
  EXPECT_EQ(l.left, 3);
  EXPECT_EQ(l.bottom, 4);
  EXPECT_EQ(l.right, 22);
  ASSERT_EQ(l.buffer.size(), 9u + 11u);
  EXPECT_EQ(int16_t(l.buffer[0]), -3);
  EXPECT_EQ(l.buffer[1], 0x001A);
  EXPECT_EQ(l.buffer[9], 0x1F20);
}

TEST_F(ScreenLibraryTest, RunsPaintTheRectangle) {
  MemoryBackend mb;
  ScopedBackend use(&mb);
  ResetConsole();
  ClearScreen(0x47);
  Entry e = Named("BLANK", BlankRuns());
  Loaded l = Load(WriteLibrary(file, {e}), "BLANK");
  ASSERT_EQ(l.status, 18);
  RestoreRect(l.top, l.left, l.bottom, l.right, l.buffer.data() + 1, size_t(l.count));
  for (int r = 2; r <= 4; ++r)
    for (int c = 3; c <= 22; ++c) EXPECT_EQ(Screen().At(r, c), 0x1F20) << r << "," << c;
  EXPECT_EQ(Screen().At(2, 23), 0x4720);
  EXPECT_EQ(Screen().At(5, 3), 0x4720);
}

TEST_F(ScreenLibraryTest, NamesPaddedWithZerosOrBlanks) {
  Entry z = Named(std::string("ZERO\0\0\0\0", 8)), lead = Named("  LEAD  "), full = Named("EIGHTCHR");
  std::string base = WriteLibrary(file, {z, lead, full});
  EXPECT_EQ(Load(base, "ZERO").status, 2);
  EXPECT_EQ(Load(base, "lead").status, 2);
  EXPECT_EQ(Load(base, "EightChr").status, 2);
  EXPECT_EQ(Load(base, "EIGHT").status, -99);
}

TEST_F(ScreenLibraryTest, IndexHoldsAHundredEntries) {
  std::vector<Entry> entries;
  for (int i = 1; i <= 101; ++i) {
    entries.push_back(Named("S" + std::to_string(i), {uint16_t(0x0700 + i)}));
  }
  std::string base = WriteLibrary(file, entries, false);
  Loaded last = Load(base, "S100");  // record 101
  EXPECT_EQ(last.status, 2);
  EXPECT_EQ(last.buffer[1], 0x0700 + 100);
  Loaded beyond = Load(base, "S101");  // record 102
  EXPECT_EQ(beyond.status, -99);
  EXPECT_EQ(beyond.count, -5);
}

TEST_F(ScreenLibraryTest, BlankEntryEndsTheIndex) {
  Entry a = Named("FIRST"), blank = Named(std::string(8, ' ')), b = Named("AFTER");
  std::string base = WriteLibrary(file, {a, blank, b});
  EXPECT_EQ(Load(base, "FIRST").status, 2);
  EXPECT_EQ(Load(base, "AFTER").status, -99);
}

TEST_F(ScreenLibraryTest, NotFoundLeavesOutputsAlone) {
  Entry a = Named("ONE");
  std::string base = WriteLibrary(file, {a});
  for (const char* name : {"TWO", "", "   "}) {
    SCOPED_TRACE(name);
    Loaded l = Load(base, name);
    EXPECT_EQ(l.status, -99);
    EXPECT_EQ(l.text, "unchanged");
    EXPECT_EQ(l.top, -5);
    EXPECT_TRUE(l.buffer.empty());
  }
}

// Malformed entries and files: each gives its status and never reads past
// what the file holds.
TEST_F(ScreenLibraryTest, MalformedLibraries) {
  struct Case {
    const char* what;
    Entry entry;
    size_t truncateTo;
    int status;
  };
  auto entry = [](auto change) {
    Entry e = Named("BAD", BlankRuns());
    change(e);
    return e;
  };
  const std::vector<Case> cases = {
      {"zero word count", entry([](Entry& e) { e.count = 0; }), 0, -1},
      {"negative word count", entry([](Entry& e) { e.count = -300; }), 0, -1},
      {"count beyond the data", entry([](Entry& e) { e.count = 500; }), 0, -1},
      {"position past the end", entry([](Entry& e) { e.position = 100000; }), 0, -1},
      {"position at the top of the range", entry([](Entry& e) { e.position = 0xFFFFFFFF; }), 0, -1},
      {"bottom above top", entry([](Entry& e) { e.bottom = 1; }), 0, -1},
      {"right past column 80", entry([](Entry& e) { e.right = 81; }), 0, -1},
      {"bottom past row 50", entry([](Entry& e) { e.bottom = 51; }), 0, -1},
      {"top row zero", entry([](Entry& e) { e.top = 0; }), 0, -1},
      {"cell data cut short", entry([](Entry&) {}), 37 * 3 + 10, -1},
      {"index record cut short", entry([](Entry&) {}), 37 + 5, -1},  // count reads as 0
      {"header only", entry([](Entry&) {}), 37, -99},
      {"shorter than a record", entry([](Entry&) {}), 10, -99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string base = WriteLibrary(file, {c.entry}, true, c.truncateTo);
    EXPECT_EQ(Load(base, "BAD").status, c.status);
  }
}

TEST_F(ScreenLibraryTest, DataFilesFoundWithoutRegardToCase) {
  fs::path before = fs::current_path();
  fs::current_path(dir);
  test::WriteFile("quickref.cbf", "x");
  EXPECT_EQ(FindDataFile("QuickRef.CBF"), "quickref.cbf");
  EXPECT_TRUE(DataFileExists("QUICKREF.CBF"));
  EXPECT_EQ(FindDataFile((dir / "QUICKREF.cbf").string()), (dir / "quickref.cbf").string());
  EXPECT_FALSE(DataFileExists("NO-SUCH.FIL"));
  EXPECT_EQ(FindDataFile("NO-SUCH.FIL"), "NO-SUCH.FIL");
  fs::current_path(before);
}

// ---- the shipped library ----------------------------------------------------

const std::string kShipped = std::string(COBALT_BUILD_DATA_DIR) + "/COBALT-K";

// The key each menu item's label names, item by item.
const std::vector<std::vector<std::string>> kItemKeys = {
    {},
    {"F2", "Ctrl-S", "F4", "F5", "F6", "F7", "F8", "Esc"},
    {"Alt-L", "Alt-D", "Alt-J", "Alt-W"},
    {"Alt-C", "Alt-M", "Alt-S", "Alt-Z", "Ctrl-C", "Alt-E"},
    {"Alt-T", "Ctrl-B", "Alt-I", "Alt-X", "Ctrl-I", "Ctrl-X", "Shift-Fn"},
    {"Ctrl-F1", "Ctrl-F2", "Ctrl-F9"},
    {"Alt-A", "Alt-F", "no key"},
    {"Alt-O", "Alt-U", "Alt-R", "Alt-O", "Alt-G", "Alt-P", "no key"},
    {"", "", "", "", "", "", ""},
};

// The items that run no command (keys the editor ignores, or none at all):
// their labels must say so.
bool RunsNoCommand(int menu, int item) {
  return menu == 1 && item == 4;
}

class ShippedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    ClearScreen(0);
  }
  // Loads and paints a shipped screen on a cleared screen.
  Loaded Paint(const std::string& name) {
    Loaded l = Load(kShipped, name);
    ClearScreen(0);
    if (l.status > 0) RestoreRect(l.top, l.left, l.bottom, l.right, l.buffer.data() + 1, size_t(l.count));
    return l;
  }
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

TEST_F(ShippedLibraryTest, HelpScreensArePresentAndFit) {
  for (const char* name : {"HLPINTRO", "CKDHELP1", "CKDHELP2", "USEDIAG1", "USEDIAG2", "USEDIAG3",
                           "EDITHELP", "MOUSE-1", "MATH-1", "FILL-1", "FILL-2", "FILL-3"}) {
    SCOPED_TRACE(name);
    Loaded l = Paint(name);
    ASSERT_GT(l.status, 0);
    EXPECT_GE(l.top, 1);
    EXPECT_LE(l.bottom, 25);
    EXPECT_GE(l.left, 1);
    EXPECT_LE(l.right, 80);
    // Every cell of the rectangle was painted (no run ended the picture early).
    for (int r = l.top; r <= l.bottom; ++r)
      for (int c = l.left; c <= l.right; ++c) ASSERT_NE(Screen().At(r, c) >> 8, 0) << r << "," << c;
  }
}

TEST_F(ShippedLibraryTest, MenusMatchTheirTables) {
  for (int m = 1; m <= kMenuCount; ++m) {
    const MenuInfo& info = MenuTable(m);
    SCOPED_TRACE(info.screen);
    Loaded l = Paint(info.screen);
    ASSERT_GT(l.status, 0);
    // The picture starts on the menu bar, repeats the bar's text there, covers
    // its title, and leaves room for the shadow within lines 1..18.
    EXPECT_EQ(l.top, 1);
    EXPECT_LE(l.left, info.barFrom);
    EXPECT_GE(l.right, info.barTo);
    EXPECT_LE(l.bottom + 1, 18);
    EXPECT_LE(l.right + 1, 80);
    EXPECT_EQ(ReadScreenText(1, l.left, l.right - l.left + 1),
              std::string(kMenuBarText).substr(l.left - 1, l.right - l.left + 1));

    const std::string& rows = MenuItemRows(m);
    const std::string& hot = MenuHotLetters(m);
    ASSERT_EQ(rows.size(), hot.size());
    EXPECT_EQ(l.bottom, (unsigned char)rows.back() + 1);
    for (int r = 3; r < l.bottom; ++r) {
      std::string inside = ReadScreenText(r, l.left + 1, l.right - l.left - 1);
      size_t k = rows.find(char(r));
      if (k == std::string::npos) {  // not an item: a separator line
        EXPECT_EQ(inside.find_first_not_of('\xC4'), std::string::npos) << "row " << r;
        continue;
      }
      // Exactly one cell of the label stands out, and it is the hot letter.
      int hotCells = 0;
      for (int c = l.left + 1; c < l.right; ++c) {
        uint16_t cell = Screen().At(r, c);
        if ((cell >> 8) == 112) continue;
        ++hotCells;
        EXPECT_EQ(std::toupper(cell & 0xFF), (unsigned char)hot[k]) << "row " << r;
      }
      EXPECT_EQ(hotCells, 1) << "row " << r;
      EXPECT_NE(inside.find(kItemKeys[m][k]), std::string::npos) << "row " << r << ": " << inside;
      EXPECT_EQ(inside.find("(no command)") != std::string::npos, RunsNoCommand(m, int(k) + 1))
          << "row " << r << ": " << inside;
    }
  }
}

}  // namespace
