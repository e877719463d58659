#include "league/packet.hpp"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>

#include "record/name_fit.hpp"

namespace zandor::league {

namespace {

constexpr std::string_view kSigTag = "sig: ";

std::string_view KindWord(Kind kind) {
  switch (kind) {
    case Kind::kMonth:
      return "month";
    case Kind::kScores:
      return "scores";
    case Kind::kStandings:
      return "standings";
  }
  return "";
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

bool FromHex(std::string_view text, unsigned char* out, std::size_t size) {
  if (text.size() != 2 * size) return false;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const int high = nibble(text[2 * i]);
    const int low = nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

using Mac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

Mac Sign(std::string_view body, std::string_view key) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(body.data()),
                                body.size());
  Mac mac{};
  crypto_auth_hmacsha256_final(&state, mac.data());
  sodium_memzero(&state, sizeof state);
  return mac;
}

template <typename Int>
bool Number(std::string_view text, Int& out) {
  if (text.empty() || text.size() > 20) return false;
  // One spelling per number: no sign on a count, no leading zero, no '+'.
  if (text.size() > 1 && (text[0] == '0' || (text[0] == '-' && text[1] == '0'))) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool PlainText(std::string_view text) {
  return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 32 || b == 127;
  });
}

// "a b rest": the first words and the rest of the line, which may hold blanks.
bool SplitWords(std::string_view line, std::size_t words, std::vector<std::string_view>& out) {
  out.clear();
  for (std::size_t i = 0; i < words; ++i) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0) return false;
    out.push_back(line.substr(0, blank));
    line.remove_prefix(blank + 1);
  }
  out.push_back(line);
  return !line.empty();
}

Judged Refuse(Refusal refusal, std::string detail) {
  return {std::nullopt, refusal, std::move(detail)};
}

// The header fields in the order every packet has them.
struct Reader {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  bool Field(std::string_view tag, std::string_view& value) {
    if (at >= lines.size()) return false;
    const std::string_view line = lines[at];
    if (line.size() <= tag.size() + 2 || line.substr(0, tag.size()) != tag ||
        line.substr(tag.size(), 2) != ": ") {
      return false;
    }
    value = line.substr(tag.size() + 2);
    ++at;
    return true;
  }
};

bool ParseMonth(std::string_view text, int& month) {
  if (text.size() != 7 || text[4] != '-') return false;
  int value = 0;
  for (const char c : std::string(text.substr(0, 4)) + std::string(text.substr(5))) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  const int year = value / 100;
  const int mm = value % 100;
  if (year < 1980 || mm < 1 || mm > 12) return false;
  month = MonthOf(year, mm);
  return true;
}

bool ParseDays(std::string_view text, DaySet& days) {
  if (text == "-") return true;
  int last = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    int day = 0;
    if (!Number(word, day) || day < 1 || day > kMonthDays || day <= last) return false;
    days.set(static_cast<std::size_t>(day));
    last = day;
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
    if (text.empty()) return false;
  }
  return last > 0;
}

std::string DaysText(const DaySet& days) {
  std::string out;
  for (int day = 1; day <= kMonthDays; ++day) {
    if (!days.test(static_cast<std::size_t>(day))) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(day);
  }
  return out.empty() ? "-" : out;
}

// A name as every file keeps it: at most the register's width, and
// through the same filter (control bytes would be blanks, and no name ends
// in one), so a name taken in is written back byte for byte.
bool TakeName(std::string_view text, std::string& name) {
  if (text.empty() || text.size() > kNameWidth || text.back() == ' ') return false;
  name = FitName(text, kNameWidth);
  return name == text;
}

struct Body {
  Packet packet;
  std::string problem;  // empty: well formed
};

Body ParseBody(std::string_view text) {
  Body body;
  Packet& p = body.packet;
  Reader reader;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    reader.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const auto fail = [&body](std::string problem) {
    body.problem = std::move(problem);
    return body;
  };
  if (reader.lines.empty() || reader.lines[0] != kMagic) return fail("first line");
  reader.at = 1;
  std::string_view value;
  if (!reader.Field("kind", value)) return fail("kind");
  if (value == "month") {
    p.kind = Kind::kMonth;
  } else if (value == "scores") {
    p.kind = Kind::kScores;
  } else if (value == "standings") {
    p.kind = Kind::kStandings;
  } else {
    return fail("kind");
  }
  if (!reader.Field("league", value) || !PlainText(value) || value.size() > kMaxLeagueName) {
    return fail("league");
  }
  p.league = value;
  if (!reader.Field("month", value) || !ParseMonth(value, p.month)) return fail("month");
  if (!reader.Field("board", value) || !IsBoardId(value)) return fail("board");
  p.board = value;
  if (!reader.Field("name", value) || !PlainText(value) || value.size() > kMaxBoardName) {
    return fail("name");
  }
  p.boardName = value;
  if (!reader.Field("serial", value) || !Number(value, p.serial)) return fail("serial");
  if (p.kind == Kind::kMonth) {
    if (!reader.Field("seed", value) || !FromHex(value, p.seed.data(), p.seed.size())) {
      return fail("seed");
    }
  } else if (!reader.Field("days", value) || !ParseDays(value, p.days)) {
    return fail("days");
  }
  std::set<std::string> members;
  std::set<std::pair<std::string, std::string>> players;
  DaySet championDays;
  std::vector<std::string_view> words;
  for (; reader.at < reader.lines.size(); ++reader.at) {
    const std::string_view line = reader.lines[reader.at];
    const std::string where = "line " + std::to_string(reader.at + 1);
    if (p.kind == Kind::kStandings && line.starts_with("member: ")) {
      if (!p.players.empty() || !p.champions.empty()) return fail(where + ": member after scores");
      if (!SplitWords(line.substr(8), 1, words) || !IsBoardId(words[0]) ||
          !PlainText(words[1]) || words[1].size() > kMaxBoardName ||
          !members.insert(std::string(words[0])).second || members.size() > kMaxBoards) {
        return fail(where + ": member");
      }
      p.members.push_back({std::string(words[0]), std::string(words[1])});
    } else if (p.kind != Kind::kMonth && line.starts_with("player: ")) {
      if (!p.champions.empty()) return fail(where + ": player after champions");
      PlayerScore score;
      if (!SplitWords(line.substr(8), 2, words) || !IsBoardId(words[0]) ||
          !Number(words[1], score.total) || !TakeName(words[2], score.name)) {
        return fail(where + ": player");
      }
      score.board = words[0];
      const bool known = p.kind == Kind::kScores ? score.board == p.board
                                                 : members.count(score.board) > 0;
      if (!known) return fail(where + ": player of a board not in the packet");
      if (!players.insert({score.board, score.name}).second) return fail(where + ": player twice");
      if (p.players.size() >= kMaxPlayers) return fail(where + ": more players than a packet holds");
      p.players.push_back(std::move(score));
    } else if (p.kind != Kind::kMonth && line.starts_with("champion: ")) {
      DayChampion champion;
      if (!SplitWords(line.substr(10), 3, words) || !Number(words[0], champion.day) ||
          champion.day < 1 || champion.day > kMonthDays || !IsBoardId(words[1]) ||
          !Number(words[2], champion.score) || !TakeName(words[3], champion.name)) {
        return fail(where + ": champion");
      }
      champion.board = words[1];
      const auto day = static_cast<std::size_t>(champion.day);
      const bool known = p.kind == Kind::kScores ? champion.board == p.board
                                                 : members.count(champion.board) > 0;
      if (!known || !p.days.test(day) || championDays.test(day)) {
        return fail(where + ": champion");
      }
      championDays.set(day);
      p.champions.push_back(std::move(champion));
    } else {
      return fail(where);
    }
  }
  return body;
}

}  // namespace

std::string_view RefusalWords(Refusal refusal) {
  switch (refusal) {
    case Refusal::kUnsigned:
      return "it is not signed";
    case Refusal::kBadSignature:
      return "its signature is wrong (another key, or changed on the way)";
    case Refusal::kUnknownBoard:
      return "it comes from a board this board takes no packets from";
    case Refusal::kOtherLeague:
      return "it belongs to another league";
    case Refusal::kOlder:
      return "it is older than the one held";
    case Refusal::kOversized:
      return "it is larger than a packet may be";
    case Refusal::kMalformed:
      return "it is malformed";
  }
  return "";
}

std::string RefusalLine(std::string_view fileName, const Judged& judged) {
  std::string line = "league packet " + WithoutControls(fileName.substr(0, 64)) +
                     " refused: " + std::string(RefusalWords(judged.refusal));
  if (!judged.detail.empty()) line += " (" + judged.detail + ")";
  return line;
}

std::string MonthText(int month) {
  const int mm = month % 100;
  return std::to_string(month / 100) + (mm < 10 ? "-0" : "-") + std::to_string(mm);
}

int MonthOf(int year, int month) { return year * 100 + month; }

int MonthBefore(int month) {
  return month % 100 == 1 ? MonthOf(month / 100 - 1, 12) : month - 1;
}

std::string Encode(const Packet& p, std::string_view key) {
  std::string text(kMagic);
  text += "\nkind: " + std::string(KindWord(p.kind));
  text += "\nleague: " + p.league;
  text += "\nmonth: " + MonthText(p.month);
  text += "\nboard: " + p.board;
  text += "\nname: " + p.boardName;
  text += "\nserial: " + std::to_string(p.serial);
  if (p.kind == Kind::kMonth) {
    text += "\nseed: " + Hex(p.seed.data(), p.seed.size());
  } else {
    text += "\ndays: " + DaysText(p.days);
  }
  text += '\n';
  for (const BoardEntry& member : p.members) text += "member: " + member.id + " " + member.name + "\n";
  for (const PlayerScore& s : p.players) {
    text += "player: " + s.board + " " + std::to_string(s.total) + " " + s.name + "\n";
  }
  for (const DayChampion& c : p.champions) {
    text += "champion: " + std::to_string(c.day) + " " + c.board + " " + std::to_string(c.score) +
            " " + c.name + "\n";
  }
  return Signed(std::move(text), key);
}

std::string Signed(std::string body, std::string_view key) {
  const Mac mac = Sign(body, key);
  return body + std::string(kSigTag) + Hex(mac.data(), mac.size()) + "\n";
}

Judged Judge(std::string_view bytes, const Expect& expect) {
  if (bytes.size() > kMaxPacketBytes) {
    return Refuse(Refusal::kOversized, "over " + std::to_string(kMaxPacketBytes) + " bytes");
  }
  // The signature is the last line, and covers every byte before it.
  if (bytes.empty() || bytes.back() != '\n') return Refuse(Refusal::kUnsigned, "");
  const std::size_t lineStart = bytes.rfind('\n', bytes.size() - 2);
  const std::size_t sigAt = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  const std::string_view sigLine = bytes.substr(sigAt, bytes.size() - 1 - sigAt);
  if (!sigLine.starts_with(kSigTag)) return Refuse(Refusal::kUnsigned, "");
  Mac claimed{};
  if (!FromHex(sigLine.substr(kSigTag.size()), claimed.data(), claimed.size())) {
    return Refuse(Refusal::kBadSignature, "not 64 hex digits");
  }
  const std::string_view body = bytes.substr(0, sigAt);
  if (body.empty() || body.find('\r') != std::string_view::npos ||
      body.find('\0') != std::string_view::npos) {
    return Refuse(Refusal::kMalformed, "");
  }
  Body parsed = ParseBody(body);
  if (!parsed.problem.empty()) return Refuse(Refusal::kMalformed, parsed.problem);
  Packet& p = parsed.packet;
  if (p.kind != expect.kind) {
    return Refuse(Refusal::kMalformed, "a " + std::string(KindWord(p.kind)) + " packet");
  }
  if (p.league != expect.league) return Refuse(Refusal::kOtherLeague, "");
  if (std::find(expect.boards.begin(), expect.boards.end(), p.board) == expect.boards.end()) {
    return Refuse(Refusal::kUnknownBoard, "board " + p.board);
  }
  const Mac mac = Sign(body, expect.key);
  if (crypto_verify_32(mac.data(), claimed.data()) != 0) return Refuse(Refusal::kBadSignature, "");
  if (expect.heldSerial && p.serial < *expect.heldSerial) return Refuse(Refusal::kOlder, "");
  return {std::move(p), Refusal::kMalformed, ""};
}

std::string MonthPacketName(int month) { return "zl" + std::to_string(month) + ".mon"; }

std::string StandingsPacketName(int month) { return "zl" + std::to_string(month) + ".std"; }

std::string ScorePacketName(int month, std::string_view board) {
  return "zs" + std::to_string(month) + "-" + std::string(board) + ".zls";
}

bool IsInboundPacketName(std::string_view name, Role role) {
  const auto digits = [](std::string_view text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(),
                                           [](char c) { return c >= '0' && c <= '9'; });
  };
  if (role == Role::kMember) {
    return name.size() == 12 && name.starts_with("zl") && digits(name.substr(2, 6)) &&
           (name.substr(8) == ".mon" || name.substr(8) == ".std");
  }
  return name.size() > 13 && name.starts_with("zs") && digits(name.substr(2, 6)) &&
         name[8] == '-' && name.ends_with(".zls") && IsBoardId(name.substr(9, name.size() - 13));
}

}  // namespace zandor::league
