// Form-file name prompt and the file selector over a directory listing, with
// the two path helpers used beside them.
#include "dialogs/file_select.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "console/cp437.h"
#include "console/keycode.h"
#include "console/system.h"
#include "dialogs/catalogue.h"
#include "dialogs/dialog.h"

namespace {

constexpr int kPathWidth = kPromptFieldWidth;   // fields of the load and save prompt
constexpr int kSelectorPathWidth = 16;           // the selector's fields beside its list
constexpr int kSpecWidth = 12;
constexpr int kSpecRoom = kMaxNameBytes;
constexpr int kListRoom = 51;        // the selector list's width: one item of 51, two of 25 ...
constexpr int kShortestCut = 24;     // names this long always show in full
constexpr int kMostColumns = 6;
constexpr int kMaxListed = 32000;    // names the list can hold
constexpr size_t kNameRoom = kMaxNameBytes;  // longest file name ListFiles may store
constexpr size_t kLongestPath = 4096;        // a path the system opens is shorter

// `text` without leading and trailing spaces.
std::string Trim(const std::string& text) {
  size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = text.find_last_not_of(' ');
  return text.substr(a, b - a + 1);
}

// A typed "\" stands for "/".
std::string ForwardSlashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// The user's home directory as the screen shows it, empty when unknown.
std::string HomeDir() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string();
}

// The directory with "/" at its end unless it is empty, also after a drive
// colon (A: becomes A:/).
std::string WithSlash(const std::string& path) {
  if (!path.empty() && path.back() == ':') return path + "/";
  return WithBackslash(path);
}

// The working directory, ending in "/" (empty when it cannot be read).
std::string WorkingDir() { return WithBackslash(CurrentDir("")); }

// The path (as on disk) as a field `width` wide shows it, in code page 437:
// whole when it fits, otherwise under the home directory as "~/..." or
// relative to the working directory when either of those fits, else the
// shortest of these (the field scrolls for the rest).
std::string ShownPath(const std::string& path, int width) {
  auto fits = [&](const std::string& t) { return static_cast<int>(t.size()) <= width; };
  const std::string whole = DiskNameToCp437(path);
  if (fits(whole)) return whole;
  std::string shortest = whole;
  auto consider = [&](const std::string& t) {
    if (t.size() < shortest.size()) shortest = t;
    return fits(t);
  };
  std::string home = WithBackslash(HomeDir());
  if (home.size() > 1 && path.compare(0, home.size(), home) == 0) {
    std::string t = DiskNameToCp437("~/" + path.substr(home.size()));
    if (consider(t)) return t;
  }
  std::string cwd = WorkingDir();
  if (!cwd.empty() && path.compare(0, cwd.size(), cwd) == 0) {
    std::string t = DiskNameToCp437(path.substr(cwd.size()));
    if (t.empty()) t = "./";
    if (fits(t)) return t;
  }
  return shortest;
}

// A typed path made absolute: a leading "~" is the home directory, a path
// relative to the working directory gets it in front, and "." and ".."
// parts are resolved. Blank stays blank; a drive prefix ("A:") stays as typed.
std::string ExpandPath(const std::string& typed) {
  std::string p = typed;
  if (p == "~" || p.compare(0, 2, "~/") == 0) {
    std::string home = HomeDir();
    if (!home.empty()) p = home + p.substr(1);
  }
  const bool drive = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
  if (p.empty() || drive) return p;
  if (p[0] != '/') p = WorkingDir() + p;
  if (p.empty() || p[0] != '/') return typed;
  std::string normal = std::filesystem::path(p).lexically_normal().string();
  if (normal.size() > 1 && normal.back() == '/' && p.back() != '/') normal.pop_back();
  return normal;
}

// Whether the field that showed `shown` (cut to `width`) came back untouched.
bool Untouched(const std::string& typed, const std::string& shown, int width) {
  return Trim(typed) == Trim(shown.substr(0, width));
}

// The numbered form of a name that shows like another: its start, "~" and
// `k`, then a short extension, in at most `width` characters.
std::string NumberedForm(const std::string& n, int width, int k) {
  size_t dot = n.find_last_of('.');
  std::string ext = (dot != std::string::npos && dot > 0 && n.size() - dot <= 5) ? n.substr(dot) : "";
  std::string mark = "~" + std::to_string(k);
  size_t room = std::max<int>(1, width - static_cast<int>(ext.size() + mark.size()));
  return n.substr(0, std::min(room, ext.empty() ? n.size() : dot)) + mark + ext;
}

// The list forms of the names, at most `width` characters: a name that fits
// shows whole; longer ones are cut in the middle (CutInMiddle), where names
// whose cuts would look alike are all cut further towards their start until
// the part that tells them apart shows; names that still show alike (also
// names whose characters without a code page 437 form show as "?") get "~"
// and a number before the extension. No two forms are the same.
std::vector<std::string> ListForms(const std::vector<std::string>& names, int width) {
  std::vector<std::string> shown;
  shown.reserve(names.size());
  std::map<std::string, int> uses;
  for (const std::string& n : names) {
    shown.push_back(DiskNameToCp437(n));
    ++uses[shown.back()];
  }
  const size_t count = shown.size();
  std::vector<std::string> forms(count);
  std::set<std::string> taken;
  for (size_t i = 0; i < count; ++i)
    if (shown[i].size() <= static_cast<size_t>(width) && uses[shown[i]] == 1) {
      forms[i] = shown[i];
      taken.insert(forms[i]);
    }
  // Long names, grouped by how their plain cut looks.
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < count; ++i)
    if (forms[i].empty() && uses[shown[i]] == 1) groups[CutInMiddle(shown[i], width)].push_back(i);
  for (const auto& [cut, members] : groups) {
    for (int shift = 0; shift < width; ++shift) {
      std::set<std::string> cuts;
      bool usable = true;
      for (size_t i : members) {
        std::string c = CutInMiddle(shown[i], width, shift);
        usable = usable && !c.empty() && !taken.count(c) && cuts.insert(c).second;
      }
      if (!usable) continue;
      for (size_t i : members) forms[i] = CutInMiddle(shown[i], width, shift);
      taken.insert(cuts.begin(), cuts.end());
      break;
    }
  }
  for (size_t i = 0; i < count; ++i)
    for (int k = 1; forms[i].empty(); ++k) {
      std::string candidate = NumberedForm(shown[i], width, k);
      if (taken.insert(candidate).second) forms[i] = candidate;
    }
  return forms;
}

// How the selector lays out a listing: names shown in full up to `nameWidth`
// characters, in `columns` item columns that fill the list's width.
struct ListShape {
  int columns = 2, nameWidth = kShortestCut;
  int itemWidth() const { return (kListRoom - (columns - 1)) / columns; }
};

// The shape with `columns` item columns (one blank before each name).
ListShape ShapeWith(int columns) {
  ListShape shape;
  shape.columns = columns;
  shape.nameWidth = shape.itemWidth() - 1;
  return shape;
}

// The column count that cuts the fewest names, then the fewest characters
// of them, and of those the one with the most columns; a count that cuts any
// name must leave it at least kShortestCut characters (a name that shows like
// another needs room for its "~" and number).
ListShape ShapeFor(const std::vector<std::string>& shownNames) {
  std::map<std::string, int> uses;
  for (const std::string& n : shownNames) ++uses[n];
  ListShape best;
  if (shownNames.empty()) return best;
  std::pair<size_t, size_t> fewest{SIZE_MAX, SIZE_MAX};  // names cut, characters cut
  for (int c = kMostColumns; c >= 1; --c) {
    const ListShape shape = ShapeWith(c);
    const auto room = static_cast<size_t>(shape.nameWidth);
    std::pair<size_t, size_t> cut{0, 0};
    for (const auto& [n, count] : uses) {
      const size_t length = n.size() + (count > 1 ? 1 + std::to_string(count).size() : 0);
      if (length <= room) continue;
      cut.first += static_cast<size_t>(count);
      cut.second += static_cast<size_t>(count) * (length - room);
    }
    if (cut.first > 0 && shape.nameWidth < kShortestCut) continue;
    if (cut < fewest) {
      fewest = cut;
      best = shape;
    }
  }
  return best;
}

// The script of the file selector with its list in `columns` item columns.
DialogScript SelectorScript(int columns) {
  return {"",
          "\xB3 OK \xB3",
          "\xB3 Cancel \xB3",
          " ",
          "{" + std::to_string(kSelectorPathWidth) + ":" + std::to_string(kPromptPathRoom) +
              "} Which path?",
          "{" + std::to_string(kSpecWidth) + ":" + std::to_string(kSpecRoom) + "} Which file spec?",
          "|" + std::to_string(columns) + "12|Double Click/Space/<CR>=SELECT",
          "",
          "Edit the path or",
          "spec, then OK to",
          "list again. Blank",
          "path = this dir.",
          "",
          ""};
}

// Lists the files matching `pattern` sorted, with their list items in the
// shape that suits them; false when there are too many to show.
bool ListMatches(const std::string& pattern, int n, std::vector<std::string>& names,
                 ListItems& items, ListShape& shape) {
  if (n > kMaxListed) return false;
  std::vector<std::string> listed(n + 1, std::string(kNameRoom, ' '));
  listed[0].clear();
  ListFiles(pattern, listed);
  std::vector<std::string> found(1);
  for (int i = 1; i <= n; ++i) {
    std::string name = Trim(listed[i]);
    if (!name.empty()) found.push_back(name);
  }
  int count = static_cast<int>(found.size()) - 1;
  SortStrings(found, count, 0);
  names.assign(found.begin() + 1, found.end());
  std::vector<std::string> shown;
  for (const std::string& name : names) shown.push_back(DiskNameToCp437(name));
  shape = ShapeFor(shown);
  items.assign(1, std::string());
  for (const std::string& form : ListForms(names, shape.nameWidth)) {
    std::string item = " " + form;
    item.resize(shape.itemWidth(), ' ');
    items.push_back(item);
  }
  return true;
}

// Why the name cannot be saved or loaded: what ValidPath refuses, a name
// too long for a directory entry once it has the default extension, or a
// path and name together longer than the system opens. Empty when it fits.
std::string NameProblem(const std::string& name, const std::string& extension,
                        const std::string& path) {
  std::string why = NameRefusal(name);
  if (!why.empty()) return why;
  const size_t full = name.size() + (name.find('.') == std::string::npos ? extension.size() : 0);
  if (full > static_cast<size_t>(kMaxNameBytes))
    return "with " + extension + " the name is longer than " + std::to_string(kMaxNameBytes) +
           " bytes";
  if (path.size() + full >= kLongestPath)
    return "the folder and the name together are longer than " +
           std::to_string(kLongestPath - 1) + " bytes";
  return {};
}

}  // namespace

// The directory with "/" at its end unless it is empty or ends in a drive
// colon (a typed "\" counts as "/").
std::string WithBackslash(const std::string& path) {
  if (path.empty() || path.back() == '/' || path.back() == ':') return path;
  if (path.back() == '\\') return path.substr(0, path.size() - 1) + "/";
  return path + "/";
}

// The part of `name` before its extension and before any space.
std::string StripExtension(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
  size_t space = name.find(' ');
  if (space == std::string::npos) space = name.size();
  if (dot != std::string::npos && dot > 0 && dot < space) return name.substr(0, dot);
  return name.substr(0, space);
}

// Lets the user pick a file from a directory listing, editing the directory
// and the wildcard to list again.
void SelectFile(std::string& path, std::string& file, std::string& spec, int colour, int& result) {
  for (;;) {
    DialogValues values(14);
    if (spec.empty()) spec = "*.*";
    if (Trim(path).empty()) path = WorkingDir();
    path = WithBackslash(path);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    const std::string shown = ShownPath(path, kSelectorPathWidth);
    const std::string shownSpec = DiskNameToCp437(spec);
    values[4] = shown;
    values[5] = shownSpec;

    const std::string pattern = path + spec;
    const int n = CountFiles(pattern);
    std::vector<std::string> names;
    ListItems items;
    ListShape shape;
    if (n > 0) {
      if (!ListMatches(pattern, n, names, items, shape)) {
        DialogValues memory(6);
        memory[1] = "display file names";
        int number = 940;
        ShowDialog(number, memory);
        return;
      }
    }
    DialogScript script = SelectorScript(shape.columns);
    if (names.empty()) {
      items.assign({std::string(), std::string(shape.itemWidth(), ' ')});
      script[13] = "NO FILES found";
    }

    int style = colour == 127 ? 16 : 11, boxColour = colour, mode = kDialogListEnds;
    RunDialog(result, script, values, items, 0, style, boxColour, 112, mode);
    if (result == -1) return;
    for (int i = 1; i <= 13; ++i) values[i] = Trim(values[i]);

    const bool samePath = Untouched(values[4], shown, kPromptPathRoom);
    const bool sameSpec = Untouched(values[5], shownSpec, kSpecRoom);
    if (samePath && sameSpec) {
      file = values[6];
      for (size_t i = 1; i < items.size() && i <= names.size(); ++i)
        if (Trim(items[i]) == values[6]) {
          file = names[i - 1];
          break;
        }
      result = 1;
      return;
    }
    if (!samePath) path = WithBackslash(ExpandPath(Cp437ToDiskName(ForwardSlashes(values[4]))));
    if (!sameSpec) spec = Cp437ToDiskName(values[5]);
  }
}

// Asks for the path and name of a form file to load (variant -1) or save (1),
// with the file selector behind its Directory button.
void FileNamePrompt(int& variant, const std::string& extension, std::string& name,
                    std::string& path) {
  if (Trim(path).empty()) path = WorkingDir();
  DialogValues values(6);
  for (;;) {
    const std::string shownPath = ShownPath(path, kPathWidth);
    values[4] = shownPath;
    const std::string shownName = DiskNameToCp437(name);
    values[5] = shownName;
    int number = variant < 0 ? -125 : 125;
    ShowDialog(number, values);

    if (!Untouched(values[4], shownPath, kPromptPathRoom))
      path = ExpandPath(Cp437ToDiskName(ForwardSlashes(Trim(values[4]))));
    path = WithSlash(Trim(path));
    if (number == -1 || number == 3) {
      variant = key::EscCommand;
      return;
    }
    if (number == 1) {
      if (!Untouched(values[5], shownName, kMaxNameBytes)) name = Cp437ToDiskName(values[5]);
    } else if (number == 2) {
      int r = 0;
      std::string spec = "*" + extension;
      SelectFile(path, name, spec, 112, r);
      if (r == -1) continue;
    }

    name = ForwardSlashes(Trim(name));
    if (name == "*") name.clear();
    if (name.empty()) continue;
    const std::string problem = NameProblem(name, extension, path);
    if (problem.empty()) return;
    values.assign(6, std::string());
    values[1] = DiskNameToCp437(name);
    values[2] = DiskNameToCp437(problem);
    int bad = 911;
    ShowDialog(bad, values);
    name.clear();
  }
}
