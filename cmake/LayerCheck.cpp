// The layer check: reads every source of the tree and fails the build when a file reaches
// past its layer. Run by the build on every change, so a slip fails the next build, not
// only the next configure. Comments and string literals are blanked before the code is
// read, so a comment that names a forbidden call or header stops nothing.
//
// The rules:
// - only the gui layer's Qt binding (src/gui/qt) includes a Qt header, in any spelling
//   (<QWidget>, <QtWidgets/QWidget>, <qwidget.h>); the rest of the gui layer speaks to it
//   through its own Qt-free headers, and no layer above reaches into that folder;
// - among the tests, only the folders of the windows' tests include Qt;
// - only the runtime and platform layers start a child process (fork, exec, posix_spawn,
//   popen, system), through the runtime's process launcher;
// - no source under src names a header by a path that climbs ("../kit/BvButton.h") or
//   starts at the root: a layer finds headers only through the include folders of the
//   layers it may use, so such a path would reach a layer it must not.
//
// Usage: bv_layer_check <tree root>; prints "file:line: what" for each slip and exits 1.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TInclude {
    int Line = 0;
    std::string Name;
};

// The code of a source with every comment and every string and character literal blanked
// (newlines kept, so line numbers stay), and the header names of its include lines.
struct TCode {
    std::string Text;
    std::vector<TInclude> Includes;
};

bool IsIdent(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The identifier that ends just before `at`.
std::string IdentBefore(const std::string& s, size_t at) {
    size_t b = at;
    while (b > 0 && IsIdent(s[b - 1]))
        --b;
    return s.substr(b, at - b);
}

TCode Strip(const std::string& src) {
    TCode code;
    std::string& out = code.Text;
    out.reserve(src.size());
    int line = 1;
    bool lineStart = true; // only blanks so far on this line
    size_t i = 0;
    const size_t n = src.size();
    auto blank = [&](char c) {
        if (c == '\n') {
            ++line;
            lineStart = true;
            out += '\n';
        } else {
            out += ' ';
        }
    };
    // A string or character literal from its opening quote to its closing one (or the end
    // of the line), escapes and all.
    auto blankQuoted = [&](char quote) {
        blank(src[i++]);
        while (i < n && src[i] != quote && src[i] != '\n') {
            if (src[i] == '\\' && i + 1 < n)
                blank(src[i++]);
            blank(src[i++]);
        }
        if (i < n && src[i] == quote)
            blank(src[i++]);
    };
    while (i < n) {
        const char c = src[i];
        // A preprocessor include: its header name is kept apart, not read as a string.
        if (lineStart && c == '#') {
            size_t j = i + 1;
            while (j < n && (src[j] == ' ' || src[j] == '\t'))
                ++j;
            size_t k = j;
            while (k < n && IsIdent(src[k]))
                ++k;
            const std::string word = src.substr(j, k - j);
            if (word == "include" || word == "include_next" || word == "import") {
                while (k < n && (src[k] == ' ' || src[k] == '\t'))
                    ++k;
                if (k < n && (src[k] == '<' || src[k] == '"')) {
                    const char close = src[k] == '<' ? '>' : '"';
                    const size_t end = src.find_first_of(std::string(1, close) + "\n", k + 1);
                    if (end != std::string::npos && src[end] == close) {
                        code.Includes.push_back({line, src.substr(k + 1, end - k - 1)});
                        out.append(src, i, k - i);
                        out.append(end + 1 - k, ' ');
                        i = end + 1;
                        lineStart = false;
                        continue;
                    }
                }
            }
        }
        if (c == '\n') {
            blank(c);
            ++i;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r')
            lineStart = false;
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n')
                blank(src[i++]);
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            blank(src[i++]);
            blank(src[i++]);
            while (i < n && !(src[i] == '*' && i + 1 < n && src[i + 1] == '/'))
                blank(src[i++]);
            if (i < n) {
                blank(src[i++]);
                blank(src[i++]);
            }
            continue;
        }
        if (c == '"') {
            const std::string prefix = IdentBefore(src, i);
            // A raw string: R"delim( ... )delim", with or without an encoding prefix.
            if (!prefix.empty() && prefix.back() == 'R' &&
                (prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" ||
                 prefix == "LR")) {
                const size_t open = src.find('(', i + 1);
                if (open != std::string::npos) {
                    const std::string close = ")" + src.substr(i + 1, open - i - 1) + "\"";
                    size_t end = src.find(close, open + 1);
                    end = end == std::string::npos ? n : end + close.size();
                    while (i < end)
                        blank(src[i++]);
                    continue;
                }
            }
            blankQuoted('"');
            continue;
        }
        if (c == '\'') {
            // A quote after a digit of a number is a digit separator (1'000), unless it
            // follows a character literal's encoding prefix (u8'a').
            const std::string prefix = IdentBefore(src, i);
            const bool literal =
                prefix.empty() || prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L";
            if (literal) {
                blankQuoted('\'');
                continue;
            }
        }
        out += c;
        ++i;
    }
    return code;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A header of Qt: <QWidget>, <QtWidgets>, <QtWidgets/QWidget>, and the lower-case
// spellings <qwidget.h>, <qglobal.h>.
bool IsQtHeader(const std::string& name) {
    if (name.size() >= 2 && name[0] == 'Q' && std::isalpha(static_cast<unsigned char>(name[1])))
        return true;
    const std::string lower = Lower(name);
    const size_t slash = lower.rfind('/');
    const std::string base = slash == std::string::npos ? lower : lower.substr(slash + 1);
    if (base.size() > 3 && base[0] == 'q' && base.ends_with(".h") &&
        std::all_of(base.begin(), base.end() - 2, [](char ch) { return IsIdent(ch); }))
        return true;
    return StartsWith(lower, "qt") && slash != std::string::npos && lower[2] != '/';
}

// A header of the gui layer's Qt binding folder.
bool IsBindingHeader(const std::string& name) {
    const std::string lower = Lower(name);
    return StartsWith(lower, "qt/") || lower.find("/qt/") != std::string::npos;
}

// A header named by a path that leaves the folders the include paths give: a ".." level
// anywhere in it, or a path from the root.
bool ClimbsOut(const std::string& name) {
    if (!name.empty() && name[0] == '/')
        return true;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// The folders of tests and benchmarks that drive real Qt widgets.
const std::set<std::string> QtTestFolders = {"gui", "kit", "manager-ui", "inspector-ui", "app"};

struct TPlace {
    std::string Top;   // src, tests, bench, fuzz
    std::string Layer; // the folder under it
    std::string Sub;   // the folder under that, if any
};

TPlace PlaceOf(const fs::path& rel) {
    TPlace p;
    auto it = rel.begin();
    if (it != rel.end())
        p.Top = (it++)->string();
    if (it != rel.end())
        p.Layer = (it++)->string();
    if (it != rel.end() && std::next(it) != rel.end())
        p.Sub = it->string();
    return p;
}

const char* const SpawnCalls[] = {"fork",   "vfork",  "posix_spawn", "posix_spawnp", "popen",
                                  "system", "execl",  "execlp",      "execle",       "execv",
                                  "execvp", "execve", "execvpe"};

struct TChecker {
    std::vector<std::string> Slips;

    void Say(const fs::path& file, int line, const std::string& what) {
        std::ostringstream s;
        s << file.string() << ":" << line << ": " << what;
        Slips.push_back(s.str());
    }

    void Check(const fs::path& file, const fs::path& rel) {
        std::ifstream in(file, std::ios::binary);
        const std::string src{std::istreambuf_iterator<char>(in), {}};
        const TCode code = Strip(src);
        const TPlace at = PlaceOf(rel);
        const bool inSrc = at.Top == "src";
        const bool qtAllowed =
            inSrc ? (at.Layer == "gui" && at.Sub == "qt") : QtTestFolders.count(at.Layer) > 0;
        const bool bindingAllowed = inSrc ? at.Layer == "gui" : QtTestFolders.count(at.Layer) > 0;
        for (const TInclude& inc : code.Includes) {
            if (!qtAllowed && IsQtHeader(inc.Name))
                Say(file, inc.Line,
                    "includes the Qt header " + inc.Name + "; " +
                        (inSrc ? "only the gui layer's Qt binding (src/gui/qt) may"
                               : "only the tests of the windows may"));
            else if (!bindingAllowed && IsBindingHeader(inc.Name))
                Say(file, inc.Line,
                    "reaches into the gui layer's Qt binding (\"" + inc.Name +
                        "\"); use the gui layer's own headers");
            if (inSrc && ClimbsOut(inc.Name))
                Say(file, inc.Line,
                    "includes \"" + inc.Name +
                        "\" by a path outside the include folders; name the header alone, "
                        "from a layer this one may use");
        }
        if (inSrc && at.Layer != "runtime" && at.Layer != "platform")
            CheckSpawn(file, code.Text);
    }

    // A call of a function that starts a child process: the name as a whole identifier,
    // not a member (a.system()), followed by "(".
    void CheckSpawn(const fs::path& file, const std::string& text) {
        int line = 1;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                continue;
            }
            if (!IsIdent(text[i]) || (i > 0 && IsIdent(text[i - 1])))
                continue;
            size_t e = i;
            while (e < text.size() && IsIdent(text[e]))
                ++e;
            const std::string word = text.substr(i, e - i);
            const bool spawn = std::find(std::begin(SpawnCalls), std::end(SpawnCalls), word) !=
                               std::end(SpawnCalls);
            size_t k = e;
            while (k < text.size() && (text[k] == ' ' || text[k] == '\t'))
                ++k;
            size_t b = i;
            while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t'))
                --b;
            bool member = (b > 0 && text[b - 1] == '.') ||
                          (b > 1 && text[b - 1] == '>' && text[b - 2] == '-');
            // Qualified: std::system and ::system are the call; QLocale::system is not.
            if (b > 1 && text[b - 1] == ':' && text[b - 2] == ':') {
                size_t q = b - 2;
                while (q > 0 && (text[q - 1] == ' ' || text[q - 1] == '\t'))
                    --q;
                const std::string scope = IdentBefore(text, q);
                member = !scope.empty() && scope != "std";
            }
            if (spawn && !member && k < text.size() && text[k] == '(')
                Say(file, line,
                    "starts a child process with " + word +
                        "(); only the runtime's process launcher (TBvCreateProcess) may");
            i = e - 1;
        }
    }
};

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc" || ext == ".c";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bv_layer_check <tree root>\n";
        return 2;
    }
    const fs::path root = argv[1];
    TChecker checker;
    for (const char* top : {"src", "tests", "bench", "fuzz"}) {
        const fs::path dir = root / top;
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(dir);
             it != fs::recursive_directory_iterator(); ++it) {
            // The check's own sample trees hold slips on purpose.
            if (it->is_directory() && it->path().filename() == "layer-samples") {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && IsSource(it->path()))
                files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            checker.Check(f, fs::relative(f, root));
    }
    for (const std::string& s : checker.Slips)
        std::cerr << s << "\n";
    if (!checker.Slips.empty()) {
        std::cerr << checker.Slips.size() << " layer slip(s); see cmake/LayerCheck.cpp\n";
        return 1;
    }
    return 0;
}
