/*
 * Expands %-templates with a single scanner that passes text runs and macro letters to two
 * callbacks; the expanders and TemplateHasMacro differ only in what their callbacks do. Letters
 * are folded to upper case both when stored and when looked up.
 */
#include "common/template.h"

#include "common/strings.h"
#include "platform/process.h"

namespace {

// Calls text(piece) for each run of the template's own text and
// macro(letter) for each "%" and letter, from left to right; "%%" is text.
template <typename Text, typename Macro>
void ScanTemplate(std::string_view word, Text text, Macro macro) {
  // Start of the text not yet handed over. "a%Sb" gives text "a", macro S, text "b"; "%S" gives
  // empty runs around the macro, which the callbacks must accept.
  size_t start = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') continue;
    text(word.substr(start, i - start));
    if (++i == word.size()) return;  // a '%' with nothing behind it
    if (word[i] == '%') {
      text("%");
    } else {
      macro(UpCharCP866(word[i]));
    }
    start = i + 1;
  }
  text(word.substr(start));
}

}  // namespace

TemplateMacros& TemplateMacros::Set(char letter, std::string value) {
  const char up = UpCharCP866(letter);
  for (auto& [l, v] : values_) {
    if (l == up) {
      v = std::move(value);
      return *this;
    }
  }
  values_.emplace_back(up, std::move(value));
  return *this;
}

// The pointer leads into the table, so a later Set may change the value or leave the pointer
// dangling.
const std::string* TemplateMacros::Find(char letter) const {
  const char up = UpCharCP866(letter);
  for (const auto& [l, v] : values_)
    if (l == up) return &v;
  return nullptr;
}

std::vector<TemplatePiece> ExpandTemplatePieces(std::string_view word,
                                                const TemplateMacros& macros) {
  std::vector<TemplatePiece> pieces;
  ScanTemplate(
      word,
      [&](std::string_view text) {
        if (text.empty()) return;
        // Text joins the previous piece unless that is a macro value. "a%%b" arrives as "a", "%"
        // and "b" and becomes one piece; an unknown macro adds no piece, so the text around it
        // merges too.
        if (pieces.empty() || pieces.back().letter != 0) pieces.push_back({});
        pieces.back().text += text;
      },
      [&](char letter) {
        if (const std::string* value = macros.Find(letter)) pieces.push_back({letter, *value});
      });
  return pieces;
}

std::string ExpandTemplate(std::string_view word, const TemplateMacros& macros) {
  std::string out;
  ScanTemplate(
      word, [&](std::string_view text) { out += text; },
      [&](char letter) {
        if (const std::string* value = macros.Find(letter)) out += *value;
      });
  return out;
}

bool TemplateHasMacro(std::string_view word, char letter) {
  const char up = UpCharCP866(letter);
  bool found = false;
  ScanTemplate(
      word, [](std::string_view) {}, [&](char l) { found = found || l == up; });
  return found;
}

std::vector<std::string> ExpandCommandTemplate(std::string_view tmpl,
                                               const TemplateMacros& macros) {
  std::vector<std::string> args;
  for (const std::string& word : platform::SplitCommandLine(std::string(tmpl))) {
    std::string arg = ExpandTemplate(word, macros);
    if (!arg.empty()) args.push_back(std::move(arg));
  }
  return args;
}
