// docpack: packs a text document into its builds, the native viewer NAME and
// the DOS executable NAME.EXE. Every refusal is one line on standard error
// and exit code 1, and leaves every file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pack.h"
#include "templates.h"

namespace {

// ---- Command line -------------------------------------------------------

// The help text; each %s is a default, filled in by usage().
const char kUsage[] =
    "usage: docpack DOCUMENT NAME [-o DIR] [options]\n"
    "\n"
    "Packs DOCUMENT (a text file, one line per record; LF or CR LF ends a line)\n"
    "into DIR/NAME, the native viewer, and DIR/NAME.EXE, the DOS executable.\n"
    "\n"
    "  -o, --output DIR       where the builds go (default: the current directory)\n"
    "  --normal-attr A        attribute of the text (default %s)\n"
    "  --status-attr A        attribute of the status line (default %s)\n"
    "  --marker1 A:B          first colour marker: attribute A, marker byte B (default %s)\n"
    "  --marker2 A:B          second colour marker (default %s)\n"
    "  --marker3 A:B          third colour marker, also the help box (default %s)\n"
    "  --copy-name FILE       name of the text copy, a DOS 8.3 name of at most 9\n"
    "                         characters (default NAME.TXT)\n"
    "  -h, --help             this text\n"
    "\n"
    "Values are decimal or hexadecimal with 0x, 0 to 255.\n";

// The help text with the defaults of the header as the image at load holds them.
std::string usage() {
  const ImageHeader& h = kImageAtLoad.header;
  const auto hex = [](uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return std::string(text);
  };
  std::string marker[3];
  for (int k = 0; k < 3; ++k)
    marker[k] = hex(h.colour_markers[k].attr) + ":" + hex(h.colour_markers[k].marker);
  char text[sizeof kUsage + 64];
  std::snprintf(text, sizeof text, kUsage, hex(h.normal_attr).c_str(), hex(h.status_attr).c_str(),
                marker[0].c_str(), marker[1].c_str(), marker[2].c_str());
  return text;
}

// What the command line asks for.
struct Request {
  std::string document;            // path of the text document
  std::string name;                // name of the builds
  std::string dir = ".";           // where the builds go
  docpack::HeaderOptions options;  // header settings
  bool help = false;               // --help given
};

// A refusal of the command: the whole message line, without "docpack: ".
struct Refusal {
  std::string message;
};

// A control character: 0x00 to 0x1F and 0x7F.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool has_control(const std::string& text) {
  for (unsigned char c : text)
    if (is_control(c)) return true;
  return false;
}

// The text with each control character escaped (\t, \n, \r, else \xHH), so
// that a message that shows it stays one line and puts nothing raw on the terminal.
std::string escape_controls(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (is_control(c)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reads a byte value: decimal or 0x hexadecimal, 0 to 255.
uint8_t parse_byte(const std::string& option, const std::string& text) {
  const char* s = text.c_str();
  int base = 10;
  if (text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
    base = 16;
  }
  char* end = nullptr;
  errno = 0;
  unsigned long value = *s && *s != '-' && *s != '+' ? std::strtoul(s, &end, base) : 256;
  if (end == nullptr || *end != 0 || errno != 0 || value > 255)
    throw Refusal{option + ": bad value \"" + text + "\" (0 to 255, e.g. 0x1F)"};
  return static_cast<uint8_t>(value);
}

// Reads a colour marker, attribute:marker byte.
void parse_marker(const std::string& option, const std::string& text, uint8_t& attr,
                  uint8_t& marker) {
  size_t colon = text.find(':');
  if (colon == std::string::npos)
    throw Refusal{option + ": bad value \"" + text + "\" (ATTR:BYTE, e.g. 0x20:0xE0)"};
  attr = parse_byte(option, text.substr(0, colon));
  marker = parse_byte(option, text.substr(colon + 1));
}

// Reads the command line.
Request parse_args(int argc, char** argv) {
  Request r;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      has_value = true;
    }
    auto take = [&]() -> std::string {
      if (has_value) return value;
      if (i + 1 >= argc) throw Refusal{arg + ": needs a value"};
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      r.help = true;
    } else if (arg == "-o" || arg == "--output") {
      r.dir = take();
      if (r.dir.empty()) throw Refusal{arg + ": bad value \"\" (a directory)"};
    } else if (arg == "--normal-attr") {
      r.options.normal_attr = parse_byte(arg, take());
    } else if (arg == "--status-attr") {
      r.options.status_attr = parse_byte(arg, take());
    } else if (arg == "--marker1" || arg == "--marker2" || arg == "--marker3") {
      int k = arg.back() - '1';
      parse_marker(arg, take(), r.options.marker_attr[k], r.options.marker_byte[k]);
    } else if (arg == "--copy-name") {
      r.options.copy_name = take();
      if (r.options.copy_name.empty()) throw Refusal{arg + ": bad value \"\" (1 to 9 characters)"};
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Refusal{"unknown option \"" + arg + "\" (see docpack --help)"};
    } else {
      positional.push_back(arg);
    }
  }
  if (r.help) return r;
  if (positional.size() != 2)
    throw Refusal{"needs DOCUMENT and NAME (usage: docpack DOCUMENT NAME [-o DIR] [options])"};
  r.document = positional[0];
  r.name = positional[1];
  if (has_control(r.document))
    throw Refusal{"DOCUMENT \"" + r.document + "\" must be a path without control characters"};
  if (has_control(r.name))
    throw Refusal{"NAME \"" + r.name + "\" must be a file name without control characters"};
  if (r.name.empty() || r.name.find('/') != std::string::npos || r.name == "." || r.name == "..")
    throw Refusal{"NAME \"" + r.name + "\" must be a file name without a directory"};
  return r;
}

// ---- Files --------------------------------------------------------------

// The document, open for reading, and the file it is.
struct Document {
  int fd = -1;
  struct stat st;
  ~Document() {
    if (fd >= 0) close(fd);
  }
};

// Opens the document; refuses what cannot be read or is a directory.
void open_document(const std::string& path, Document& doc) {
  doc.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (doc.fd < 0) throw Refusal{path + ": cannot read: " + std::strerror(errno)};
  if (fstat(doc.fd, &doc.st) != 0) throw Refusal{path + ": cannot read: " + std::strerror(errno)};
  if (S_ISDIR(doc.st.st_mode)) throw Refusal{path + ": cannot read: is a directory"};
}

// Reads the document's lines piece by piece: a document that passes a limit is
// refused at that point, whatever lies behind it.
std::vector<std::string> read_lines(const std::string& path, const Document& doc,
                                    size_t viewer_size) {
  docpack::DocumentReader reader(viewer_size);
  std::vector<char> piece(64 * 1024);
  try {
    for (;;) {
      ssize_t n = read(doc.fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Refusal{path + ": cannot read: " + std::strerror(errno)};
      if (n == 0) return reader.finish();
      reader.add(std::string_view(piece.data(), static_cast<size_t>(n)));
    }
  } catch (const docpack::PackError& e) {
    throw Refusal{path + ": " + e.what()};
  }
}

// Refuses a build whose path is the document itself, by any name or link.
void refuse_writing_over(const std::string& build, const std::string& path, const Document& doc) {
  struct stat st;
  if (stat(build.c_str(), &st) == 0 && st.st_dev == doc.st.st_dev && st.st_ino == doc.st.st_ino)
    throw Refusal{build + ": is the document " + path +
                  " itself; choose another NAME or -o DIR (nothing written)"};
}

// One build to write: its final path, bytes and mode, and its temporary file.
struct Output {
  std::string path;            // final name
  std::vector<uint8_t> bytes;  // contents
  mode_t mode;                 // permission bits
  std::string temp;            // the written temporary file, "" until written
  std::string backup;          // a hard link to the file it replaces, "" when none
  bool renamed = false;        // the temporary file took the final name
};

// Writes an output's bytes to a fresh temporary file beside its final name.
void write_temp(Output& out, const std::string& dir) {
  std::string base = out.path.substr(out.path.rfind('/') + 1);
  std::string pattern = dir + "/." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) throw Refusal{dir + ": cannot write: " + std::strerror(errno)};
  out.temp = name.data();
  size_t done = 0;
  while (done < out.bytes.size()) {
    ssize_t n = write(fd, out.bytes.data() + done, out.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n < 0 ? errno : ENOSPC;
      close(fd);
      throw Refusal{out.path + ": cannot write: " + std::strerror(e)};
    }
    done += static_cast<size_t>(n);
  }
  if (fchmod(fd, out.mode) != 0 || fsync(fd) != 0 || close(fd) != 0)
    throw Refusal{out.path + ": cannot write: " + std::strerror(errno)};
}

// Keeps a hard link to the file an output replaces, so that it can be put back.
void keep_backup(Output& out, const std::string& dir) {
  struct stat st;
  if (lstat(out.path.c_str(), &st) != 0) return;  // nothing to replace
  if (S_ISDIR(st.st_mode)) return;  // its rename fails, and the renames before it go back
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = dir + "/." + out.path.substr(out.path.rfind('/') + 1) + ".old" +
                            std::to_string(getpid()) + "_" + std::to_string(attempt);
    if (link(out.path.c_str(), candidate.c_str()) == 0) {
      out.backup = candidate;
      return;
    }
    if (errno != EEXIST) break;
  }
  throw Refusal{out.path +
                ": cannot keep the old file while replacing it: " + std::strerror(errno)};
}

// Writes all outputs or none: every temporary file first, then the renames;
// a failed rename puts back what the earlier ones replaced.
void write_all(std::vector<Output>& outs, const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw Refusal{dir + ": not a directory"};
  auto clean_up = [&](bool restore) {
    for (auto it = outs.rbegin(); it != outs.rend(); ++it) {
      if (restore && it->renamed) {
        if (!it->backup.empty()) {
          rename(it->backup.c_str(), it->path.c_str());
          it->backup.clear();
        } else {
          unlink(it->path.c_str());
        }
      }
      if (!it->temp.empty() && !it->renamed) unlink(it->temp.c_str());
      if (!it->backup.empty()) unlink(it->backup.c_str());
    }
  };
  try {
    for (Output& out : outs) write_temp(out, dir);
    for (Output& out : outs) keep_backup(out, dir);
    for (Output& out : outs) {
      if (rename(out.temp.c_str(), out.path.c_str()) != 0)
        throw Refusal{out.path + ": cannot write: " + std::strerror(errno)};
      out.renamed = true;
    }
  } catch (...) {
    clean_up(true);
    throw;
  }
  clean_up(false);
}

// ---- Packing ------------------------------------------------------------

// Packs the document as the request says.
void pack(const Request& r) {
  const std::string copy_name = r.options.copy_name.empty() ? r.name + ".TXT" : r.options.copy_name;
  std::string name_error = docpack::check_copy_name(copy_name);
  if (!name_error.empty())
    throw Refusal{(r.options.copy_name.empty() ? "NAME \"" + r.name + "\": " : "--copy-name: ") +
                  name_error};

  const std::string base = r.dir + "/" + r.name;
  Document doc;
  open_document(r.document, doc);
  for (const std::string& build : {base + ".EXE", base})
    refuse_writing_over(build, r.document, doc);

  const std::vector<uint8_t> viewer = docpack::dos_template();
  const std::vector<std::string> lines = read_lines(r.document, doc, viewer.size());
  docpack::Image image;
  try {
    image = docpack::build_image(viewer, lines, r.options, copy_name);
  } catch (const docpack::PackError& e) {
    throw Refusal{r.document + ": " + e.what()};
  }

  std::vector<Output> outs;
  outs.push_back({base + ".EXE", docpack::make_mz(image), 0644, "", "", false});
  try {
    outs.push_back(
        {base, docpack::make_native(docpack::native_template(), image), 0755, "", "", false});
  } catch (const docpack::PackError& e) {
    throw Refusal{std::string("internal native template: ") + e.what()};
  }
  write_all(outs, r.dir);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Request r = parse_args(argc, argv);
    if (r.help) {
      std::fputs(usage().c_str(), stdout);
      return 0;
    }
    pack(r);
    return 0;
  } catch (const Refusal& e) {
    std::fprintf(stderr, "docpack: %s\n", escape_controls(e.message).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "docpack: %s\n", escape_controls(e.what()).c_str());
    return 1;
  }
}
