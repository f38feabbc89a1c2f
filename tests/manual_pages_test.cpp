// Each user command's manual page against its --help: the same options
// with the same arguments, the same defaults where --help gives one, and the
// same exit statuses.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "binaries.hpp"
#include "launch.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

// roff's fonts, quotes and escaped hyphens taken out: the text as man shows it.
std::string plain(std::string roff) {
  // Works on one line at a time, as the font macro is removed only at the start. For example, .BI
  // \-\-step " SECONDS" becomes --step and SECONDS with two spaces between them, which squeezed()
  // then makes one.
  roff = std::regex_replace(roff, std::regex{R"(\\f[BIRP])"}, "");
  roff = std::regex_replace(roff, std::regex{R"(\\-)"}, "-");
  roff = std::regex_replace(roff, std::regex{R"(\\~)"}, " ");
  roff = std::regex_replace(roff, std::regex{R"(^\.B[IR]? )"}, "");
  roff = std::regex_replace(roff, std::regex{"\""}, "");
  return roff;
}

// The page and the help break their lines at different places. With each run of white space made
// one space, "default" and its value can be found together even when a line break parted them. A
// leading space is kept as one.
std::string squeezed(const std::string& text) { return std::regex_replace(text, std::regex{R"(\s+)"}, " "); }

// Option tag ("--step SECONDS") to its text, values of one option given
// apart ("--table steps", "--table years") joined as the page joins them.
using Options = std::map<std::string, std::string>;

void add(Options& options, const std::string& tag, const std::string& text) {
  const std::size_t space = tag.find(' ');
  const std::string name = tag.substr(0, space);
  for (const auto& [known, known_text] : options) {
    // Joins only when both tags carry an argument: "--table steps" followed by "--table years"
    // becomes "--table steps|years", and a third value is appended the same way. A tag without an
    // argument is stored by itself.
    if (known.substr(0, known.find(' ')) == name && space != std::string::npos &&
        known.find(' ') != std::string::npos) {
      std::string joined = known;
      joined += '|';
      joined += tag.substr(space + 1);
      std::string both = known_text;
      both += ' ';
      both += text;
      // The key is copied because known refers into the entry about to be erased. The return below
      // is needed as well, since the loop cannot go on from an erased entry.
      const std::string old = known;
      options.erase(old);
      options[joined] = both;
      return;
    }
  }
  options[tag] = text;
}

Options page_options(const std::string& page) {
  Options options;
  std::istringstream in{page};
  bool in_options = false;
  std::string tag;
  std::string text;
  // Stores the entry read so far and clears it. With no tag there is nothing to store, so calling
  // it twice in a row does no harm.
  const auto done = [&] {
    if (!tag.empty()) {
      // A plain assignment is enough here, because the page already writes the values of one
      // option as a single tag.
      options[tag] = squeezed(text);
    }
    tag.clear();
    text.clear();
  };
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      done();
      in_options = line == ".SH OPTIONS";
    } else if (!in_options) {
    } else if (line == ".TP" || line == ".PP") {
      done();
      // The line after .TP is the tag and is consumed here. A .PP only closes the entry, so the
      // paragraph after it belongs to no option.
      if (line == ".TP" && std::getline(in, line)) {
        tag = squeezed(plain(line));
      }
    } else if (!tag.empty()) {
      text += ' ';
      text += plain(line);
    }
  }
  // Stores the last entry when the page ends without another heading.
  done();
  return options;
}

Options help_options(const std::string& help) {
  Options options;
  std::string tag;
  std::string text;
  const auto done = [&] {
    if (!tag.empty()) {
      add(options, tag, squeezed(text));
    }
    tag.clear();
    text.clear();
  };
  for (const std::string& line : test::lines(help)) {
    if (line.rfind("  --", 0) == 0) {
      done();
      // The search starts after the indentation. In "  --step SECONDS  the step" the gap is at 16,
      // so the tag is the 14 characters from 2, "--step SECONDS". Without a gap the whole line is
      // the tag and its text comes from the lines below.
      const std::size_t gap = line.find("  ", 2);
      tag = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
      text = gap == std::string::npos ? "" : line.substr(gap);
    } else if (!tag.empty() && line.rfind("    ", 0) == 0) {
      text += ' ';
      text += line;
    } else {
      // Any other line, a blank one included, ends the entry, so indented text further down is not
      // added to it.
      done();
    }
  }
  done();
  return options;
}

std::set<std::string> tags(const Options& options) {
  std::set<std::string> all;
  for (const auto& [tag, text] : options) {
    all.insert(tag);
  }
  return all;
}

class ManualPage : public ::testing::TestWithParam<const char*> {};

TEST_P(ManualPage, AgreesWithHelp) {
  const std::string command = GetParam();
  std::ifstream in{std::string{HELIOLOOP_MAN_DIR} + "/" + command + ".1"};
  const std::string page{std::istreambuf_iterator<char>{in}, {}};
  // A page that could not be opened also reads as empty and stops the test here.
  ASSERT_FALSE(page.empty());
  const test::Outcome help = test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/" + command, {.args = {"--help"}});
  ASSERT_EQ(help.status, 0);

  const Options from_page = page_options(page);
  const Options from_help = help_options(help.out);
  EXPECT_EQ(tags(from_page), tags(from_help));
  // The value must begin with a word character and may contain dots, so "default 0.5" gives 0.5
  // and a comma ends it.
  const std::regex default_value{R"(default (\w[\w.]*))"};
  for (const auto& [tag, text] : from_help) {
    SCOPED_TRACE(tag);
    for (std::sregex_iterator found{text.begin(), text.end(), default_value}, end; found != end; ++found) {
      const auto on_page = from_page.find(tag);
      // Has to be an ASSERT, because the next line dereferences the iterator.
      ASSERT_NE(on_page, from_page.end());
      EXPECT_NE(on_page->second.find("default " + (*found)[1].str()), std::string::npos) << on_page->second;
    }
  }
  // "Exit status: 0 when ..., 1 when ...": each status a .TP of the page's
  // EXIT STATUS.
  const std::string exits = help.out.substr(help.out.find("Exit status:"));
  std::set<std::string> help_statuses;
  // A number counts only when "when" or "for" follows it, which keeps other numbers in the text
  // out of the set.
  const std::regex status{R"((\d+) (when|for))"};
  for (std::sregex_iterator found{exits.begin(), exits.end(), status}, end; found != end; ++found) {
    help_statuses.insert((*found)[1].str());
  }
  std::set<std::string> page_statuses;
  const std::string section = page.substr(page.find(".SH EXIT STATUS"));
  // Matched against the raw page, since the pattern looks for the roff macros that plain() would
  // strip.
  const std::regex page_status{R"(\.TP\n\.B (\d+)\n)"};
  for (std::sregex_iterator found{section.begin(), section.end(), page_status}, end; found != end; ++found) {
    page_statuses.insert((*found)[1].str());
  }
  EXPECT_EQ(page_statuses, help_statuses);
  // Beyond the common ones, a run that went non-finite or met a collision.
  std::set<std::string> expected{"0", "1", "2", "101"};
  if (command == "helioloop-orbit" || command == "helioloop-system") {
    expected.insert("3");
  }
  // The page's statuses were compared with the help's above, so this holds both to the written
  // list and they cannot drift together.
  EXPECT_EQ(help_statuses, expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, ManualPage,
                         ::testing::Values("helioloop-orbit", "helioloop-study", "helioloop-system"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the commands' hyphens cannot stay as they are.
                           return test::instance_name({info.param, {}});
                         });

}  // namespace
}  // namespace helioloop
