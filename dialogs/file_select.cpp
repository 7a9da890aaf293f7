// Form-file name prompt and the file selector over a directory listing, with
// the two path helpers used beside them.
#include "dialogs/file_select.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "console/cp437.h"
#include "console/system.h"
#include "dialogs/catalogue.h"
#include "dialogs/dialog.h"

namespace {

constexpr int kPathWidth = 43;       // path field of the load and save prompt
constexpr int kNameWidth = 12;       // name field of the prompt, list item names
constexpr int kSelectorPathWidth = 35;
constexpr int kSpecWidth = 12;
constexpr int kMaxListed = 32000;    // names the list can hold
constexpr size_t kNameRoom = 255;    // longest file name ListFiles may store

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
// relative to the working directory when either of those fits.
std::string ShownPath(const std::string& path, int width) {
  auto fits = [&](const std::string& t) { return static_cast<int>(t.size()) <= width; };
  std::string whole = DiskNameToCp437(path);
  if (fits(whole)) return whole;
  std::string home = WithBackslash(HomeDir());
  if (home.size() > 1 && path.compare(0, home.size(), home) == 0) {
    std::string t = DiskNameToCp437("~/" + path.substr(home.size()));
    if (fits(t)) return t;
  }
  std::string cwd = WorkingDir();
  if (!cwd.empty() && path.compare(0, cwd.size(), cwd) == 0) {
    std::string t = DiskNameToCp437(path.substr(cwd.size()));
    if (t.empty()) t = "./";
    if (fits(t)) return t;
  }
  return whole;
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

// Twelve-character list forms of the names: a name that shows longer, or
// that would show like another, becomes its start, "~" and a number, keeping
// a short extension, so that no two look alike.
std::vector<std::string> ListForms(const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  shown.reserve(names.size());
  std::map<std::string, int> uses;
  for (const std::string& n : names) {
    shown.push_back(DiskNameToCp437(n));
    ++uses[shown.back()];
  }
  auto plain = [&](const std::string& n) {
    return n.size() <= static_cast<size_t>(kNameWidth) && uses[n] == 1;
  };
  std::set<std::string> taken;
  for (const std::string& n : shown)
    if (plain(n)) taken.insert(n);
  std::vector<std::string> forms;
  forms.reserve(names.size());
  for (const std::string& n : shown) {
    if (plain(n)) {
      forms.push_back(n);
      continue;
    }
    size_t dot = n.find_last_of('.');
    std::string ext = (dot != std::string::npos && dot > 0 && n.size() - dot <= 5) ? n.substr(dot) : "";
    std::string form;
    for (int k = 1;; ++k) {
      std::string mark = "~" + std::to_string(k);
      size_t room = kNameWidth - ext.size() - mark.size();
      form = n.substr(0, std::min(room, dot == std::string::npos || ext.empty() ? n.size() : dot)) +
             mark + ext;
      if (taken.insert(form).second) break;
    }
    forms.push_back(form);
  }
  return forms;
}

// The script of the file selector.
DialogScript SelectorScript() {
  return {"",
          "\xB3 OK \xB3",
          "\xB3 Cancel \xB3",
          " ",
          "{35}  Which path? (Blank = Current dr/dir)",
          "{12}  Which file spec?",
          "|212|Double Click/Space/<CR>=SELECT",
          "",
          "Edit 'path' to use another drive/",
          "directory.  Edit 'file spec' to",
          "specify a different type of file.",
          "If you edit either, select 'OK.'",
          "",
          ""};
}

// Lists the files matching `pattern` sorted, with their list forms; false when
// there are too many to show.
bool ListMatches(const std::string& pattern, int n, std::vector<std::string>& names,
                 ListItems& items) {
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
  items.assign(1, std::string());
  for (const std::string& form : ListForms(names)) {
    std::string item = "  " + form;
    item.resize(2 + kNameWidth, ' ');
    items.push_back(item);
  }
  return true;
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
    DialogScript script = SelectorScript();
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
    if (n > 0) {
      if (!ListMatches(pattern, n, names, items)) {
        DialogValues memory(6);
        memory[1] = "display file names";
        int number = 940;
        ShowDialog(number, memory);
        return;
      }
    }
    if (names.empty()) {
      items.assign({std::string(), std::string(2 + kNameWidth, ' ')});
      script[13] = "NO FILES found";
    }

    int style = colour == 127 ? 16 : 11, boxColour = colour, mode = kDialogListEnds;
    RunDialog(result, script, values, items, 0, style, boxColour, 112, mode);
    if (result == -1) return;
    for (int i = 1; i <= 13; ++i) values[i] = Trim(values[i]);

    const bool samePath = Untouched(values[4], shown, kSelectorPathWidth);
    const bool sameSpec = Untouched(values[5], shownSpec, kSpecWidth);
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

    if (!Untouched(values[4], shownPath, kPathWidth))
      path = ExpandPath(Cp437ToDiskName(ForwardSlashes(Trim(values[4]))));
    path = WithSlash(Trim(path));
    if (number == -1 || number == 3) {
      variant = -27;
      return;
    }
    if (number == 1) {
      if (!Untouched(values[5], shownName, kNameWidth)) name = Cp437ToDiskName(values[5]);
    } else if (number == 2) {
      int r = 0;
      std::string spec = "*" + extension;
      SelectFile(path, name, spec, 112, r);
      if (r == -1) continue;
    }

    name = ForwardSlashes(Trim(name));
    if (name == "*") name.clear();
    if (name.empty()) continue;
    if (ValidPath(name)) return;
    values.assign(6, std::string());
    values[1] = DiskNameToCp437(name);
    int bad = 911;
    ShowDialog(bad, values);
    name.clear();
  }
}
