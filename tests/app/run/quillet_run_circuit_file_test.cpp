// Which file quillet-run reads for the circuit it is given: the file named
// when there is one, else the name with .blif in place of its extension;
// never a BLIF file in place of a Verilog one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/run/program_run.h"

namespace fs = std::filesystem;

namespace {

// A circuit whose one output is constant: its line tells which file ran.
std::string constant_blif(const char* value) {
  return std::string(".model k\n.inputs a\n.outputs y\n.names y\n") + value + "\n.end\n";
}

// Verilog is refused by its extension, in any case, whether a BLIF file of
// the same name exists (it may be older) or not, with the command that
// imports it, quoted for a shell where the name needs it; nothing is
// written.
TEST_F(QuilletRun, VerilogIsRefusedWithTheCommandThatImportsIt) {
  write("cnt.blif", counter_blif);  // an import of an older cnt.v
  write("cnt.v", "module cnt(input clk, output q); endmodule\n");
  write("top.SV", "module top; endmodule\n");
  fs::create_directory(path("rtl"));
  struct verilog_case {
    std::string given, import_command, blif;
  };
  const verilog_case cases[] = {
      {"cnt.v", "quillet-import cnt.v -o cnt.blif", "cnt.blif"},
      {"new.v", "quillet-import new.v -o new.blif", "new.blif"},  // no such file
      {"top.SV", "quillet-import top.SV -o top.blif", "top.blif"},
      {"rtl/defs.vh", "quillet-import rtl/defs.vh -o rtl/defs.blif", "rtl/defs.blif"},
      {"pkg.Svh", "quillet-import pkg.Svh -o pkg.blif", "pkg.blif"},
      {"my top (1).v", "quillet-import 'my top (1).v' -o 'my top (1).blif'", "my top (1).blif"},
  };
  const std::vector<std::string> before = entries();
  for (const verilog_case& c : cases) {
    SCOPED_TRACE(c.given);
    const result r = run({c.given, "--random", "4", "--vcd", "w.vcd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillet-run: " + c.given +
                         " is Verilog, which quillet-run does not read: import it with\n  " +
                         c.import_command + "\nand run " + c.blif + " in its place\n");
    EXPECT_EQ(entries(), before);
  }
  // The printed command gives the importer the names as they are.
  write("words.sh", "for w; do printf '[%s]' \"$w\"; done\n");
  // (run() quotes its arguments in a way a quote would end.)
  ASSERT_EQ(
      std::system(
          ("cd '" + dir_.string() + "' && '" QUILLET_RUN_PATH "' \"it's \\$x.v\" 2> err.txt").c_str()) == 0,
      false);
  const std::string err = read("err.txt");
  const std::size_t from = err.find("quillet-import ");
  ASSERT_NE(from, std::string::npos) << err;
  const std::string command = err.substr(from, err.find('\n', from) - from);
  write("command.sh", "sh words.sh" + command.substr(command.find(' ')) + " > words.txt\n");
  ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && sh command.sh").c_str()), 0);
  EXPECT_EQ(read("words.txt"), "[it's $x.v][-o][it's $x.blif]");
}

// A name that is a file is read as given; one that is not (or is a folder)
// becomes, as in the window program, the name with .blif for its
// extension; other extensions are no Verilog.
TEST_F(QuilletRun, TheCircuitIsTheFileNamedWhenThereIsOne) {
  write("counter.blif", counter_blif);
  write("k.txt", constant_blif("1"));
  write("k.blif", constant_blif("0"));
  write("k.vhd", constant_blif("1"));
  write("nov", constant_blif("1"));
  fs::create_directory(path("k"));
  struct name_case {
    const char* given;
    const char* out;
  };
  const name_case cases[] = {
      {"counter", "0 0 0\n"},  // counter.blif
      {"counter.blif", "0 0 0\n"},
      {"k.txt", "1\n"},  // the file itself, not k.blif
      {"k.vhd", "1\n"},
      {"nov", "1\n"},
      {"k", "0\n"},       // a folder: k.blif
      {"k.none", "0\n"},  // no such file: k.blif
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.given);
    const result r = run({c.given, "--random", "1", "--quiet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  const result missing = run({"none.txt", "--random", "1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "file none.blif not found!\n");
}

// A circuit named without its extension whose BLIF file is missing, or
// older than the Verilog file beside it: the Verilog is named with the
// command that imports it (the run goes on when there is a BLIF file).
TEST_F(QuilletRun, AVerilogFileBesideTheCircuitIsNamed) {
  write("cnt.v", "module cnt(input en, output q); endmodule\n");
  const std::string import = "  quillet-import cnt.v -o cnt.blif\n";
  const result missing = run({"cnt", "--random", "1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "file cnt.blif not found!\nquillet-run: cnt.v is there: import it with\n" + import);

  write("cnt.blif", counter_blif);
  const auto now = fs::last_write_time(path("cnt.v"));
  fs::last_write_time(path("cnt.blif"), now - std::chrono::seconds(60));
  const std::string stale =
      "quillet-run: warning: cnt.v is newer than cnt.blif, which may be out of date; import it again with\n" +
      import;
  for (const char* given : {"cnt", "cnt.blif"}) {
    SCOPED_TRACE(given);
    const result older = run({given, "--random", "1", "--quiet"});
    EXPECT_EQ(older.status, 0);
    EXPECT_EQ(older.out, "0 0 0\n");
    EXPECT_EQ(older.err, stale);
  }
  fs::last_write_time(path("cnt.blif"), now + std::chrono::seconds(60));
  const result newer = run({"cnt", "--random", "1", "--quiet"});
  EXPECT_EQ(newer.err, "");
}

}  // namespace
