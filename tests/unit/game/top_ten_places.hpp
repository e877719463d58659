// The top ten's places and the web page's rows, as the tests compare them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "game/rules/top_ten.hpp"

namespace zandor::top_ten_places {

struct Place {
  std::int32_t score;
  std::string name;
};

inline bool operator==(const Place& a, const Place& b) {
  return a.score == b.score && a.name == b.name;
}

inline void PrintTo(const Place& p, std::ostream* os) { *os << p.score << "," << p.name; }

inline std::vector<Place> Places(const TopTenTable& table) {
  std::vector<Place> places;
  for (std::size_t p = 0; p < 10; ++p) places.push_back({table.score[p], table.name[p]});
  return places;
}

// Place, name and total of each row of the page's table, as written.
inline std::vector<std::array<std::string, 3>> PageRows(const std::string& page) {
  static const std::regex row("<tr[^>]*><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td></tr>");
  std::vector<std::array<std::string, 3>> rows;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator();
       ++it) {
    rows.push_back({(*it)[1], (*it)[2], (*it)[3]});
  }
  return rows;
}

}  // namespace zandor::top_ten_places
