// One JSON object on one line, for transcripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kst::ui {

// `text` as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

class JsonLine {
 public:
  JsonLine& String(std::string_view key, std::string_view value);
  JsonLine& Number(std::string_view key, int64_t value);
  JsonLine& Bool(std::string_view key, bool value);
  JsonLine& Strings(std::string_view key, const std::vector<std::string>& values);
  JsonLine& Numbers(std::string_view key, const std::vector<int64_t>& values);
  // The object, "{...}", without a line feed.
  std::string str() const { return "{" + body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_;
};

}  // namespace kst::ui
