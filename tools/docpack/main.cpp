// docpack: packs a text document into its builds, the native viewer NAME and
// the DOS executable NAME.EXE. Every refusal is one line on standard error
// and exit code 1, and leaves every file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pack.h"
#include "templates.h"

namespace {

// ---- Command line -------------------------------------------------------

const char kUsage[] =
    "usage: docpack DOCUMENT NAME [-o DIR] [options]\n"
    "\n"
    "Packs DOCUMENT (a text file, one line per record; LF or CR LF ends a line)\n"
    "into DIR/NAME, the native viewer, and DIR/NAME.EXE, the DOS executable.\n"
    "\n"
    "  -o, --output DIR       where the builds go (default: the current directory)\n"
    "  --normal-attr A        attribute of the text (default 0x1F)\n"
    "  --status-attr A        attribute of the status line (default 0x4E)\n"
    "  --marker1 A:B          first colour marker: attribute A, marker byte B (default 0x20:0xE0)\n"
    "  --marker2 A:B          second colour marker (default 0x50:0xE1)\n"
    "  --marker3 A:B          third colour marker, also the help box (default 0x07:0xE2)\n"
    "  --copy-name FILE       name of the text copy, a DOS 8.3 name of at most 9\n"
    "                         characters (default NAME.TXT)\n"
    "  -h, --help             this text\n"
    "\n"
    "Values are decimal or hexadecimal with 0x, 0 to 255.\n";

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
  if (r.name.empty() || r.name.find('/') != std::string::npos || r.name == "." || r.name == "..")
    throw Refusal{"NAME \"" + r.name + "\" must be a file name without a directory"};
  return r;
}

// ---- Files --------------------------------------------------------------

// Reads a whole file.
std::string read_document(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refusal{path + ": cannot read: " + std::strerror(errno)};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw Refusal{path + ": cannot read"};
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw Refusal{path + ": cannot read: is a directory"};
  return bytes.str();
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

  const std::string bytes = read_document(r.document);
  docpack::Image image;
  try {
    image = docpack::build_image(docpack::dos_template(), docpack::split_lines(bytes), r.options,
                                 copy_name);
  } catch (const docpack::PackError& e) {
    throw Refusal{r.document + ": " + e.what()};
  }

  std::vector<Output> outs;
  const std::string base = r.dir + "/" + r.name;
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
      std::fputs(kUsage, stdout);
      return 0;
    }
    pack(r);
    return 0;
  } catch (const Refusal& e) {
    std::fprintf(stderr, "docpack: %s\n", e.message.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "docpack: %s\n", e.what());
    return 1;
  }
}
