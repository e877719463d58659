#include "admin/shipped_docs.hpp"

#include <utility>

namespace zandor::admin {

namespace {

// Written by the build from every file of doc/bbs and doc/systemd.
constexpr std::pair<std::string_view, std::string_view> kDocs[] = {
#include "shipped_docs.inc"
};

}  // namespace

std::optional<std::string_view> ShippedDoc(std::string_view name) {
  for (const auto& [docName, text] : kDocs)
    if (docName == name) return text;
  return std::nullopt;
}

}  // namespace zandor::admin
