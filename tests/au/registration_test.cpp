// The bundle's Info.plist, generated from the registration, announces what the code registers
// and exports: the component a Mac finds is the one this code is.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "au/OstrelRegistration.h"

namespace ostrel_au_test {
namespace {

std::string fourCharacters(std::uint32_t code) {
  return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// The AudioComponents entry: each key with its value as the plist writes it
// ("<string>aufx</string>", "<integer>65536</integer>", "<true/>").
std::map<std::string, std::string> audioComponentEntry(const std::string& plist) {
  const std::size_t at = plist.find("<key>AudioComponents</key>");
  const std::size_t begin = plist.find("<dict>", at);
  const std::size_t end = plist.find("</dict>", begin);
  std::map<std::string, std::string> entry;
  if (at == std::string::npos || begin == std::string::npos || end == std::string::npos) return entry;
  const std::string dict = plist.substr(begin, end - begin);
  const std::regex pair(R"(<key>([^<]*)</key>\s*(<(\w+)>[^<]*</\3>|<\w+/>|<array>))");
  for (auto it = std::sregex_iterator(dict.begin(), dict.end(), pair); it != std::sregex_iterator(); ++it)
    entry[(*it)[1]] = (*it)[2];
  return entry;
}

TEST(Registration, InfoPlistAnnouncesTheCodesRegistration) {
  std::ifstream file(OSTREL_AU_INFO_PLIST);
  ASSERT_TRUE(file) << OSTREL_AU_INFO_PLIST;
  std::stringstream text;
  text << file.rdbuf();
  const std::map<std::string, std::string> entry = audioComponentEntry(text.str());

  const std::map<std::string, std::string> expected{
      {"type", "<string>" + fourCharacters(kOstrelComponentType) + "</string>"},
      {"subtype", "<string>" + fourCharacters(kOstrelComponentSubType) + "</string>"},
      {"manufacturer", "<string>" + fourCharacters(kOstrelComponentManufacturer) + "</string>"},
      {"name", "<string>" + std::string(kOstrelComponentName) + "</string>"},
      {"version", "<integer>" + std::to_string(kOstrelVersion) + "</integer>"},
      {"factoryFunction", "<string>" + std::string(kOstrelEntryName) + "</string>"},
      {"sandboxSafe", "<true/>"},
      {"tags", "<array>"},
  };
  EXPECT_EQ(entry, expected);
  EXPECT_EQ(fourCharacters(kOstrelComponentType), "aufx");
  EXPECT_EQ(kOstrelVersion, 65536u);
}

}  // namespace
}  // namespace ostrel_au_test
