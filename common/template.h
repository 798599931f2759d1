// %-templates: the command and option templates of the configuration.
//
// In a template "%" and a letter stand for a value from a table the caller
// fills; the letter matches in either case. "%%" is one "%". A "%" with a
// letter the table lacks gives nothing, the letter included, and a "%" at
// the very end gives nothing. The template is read once from left to right,
// so a value put in is never searched for further macros.
//
// A command template is split into words first (platform::SplitCommandLine)
// and expanded word by word, so a value stays inside its argument whatever
// it holds.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TemplateMacros {
 public:
  // Makes letter known with value; an empty value is still a known letter.
  // Setting a letter again replaces its value.
  TemplateMacros& Set(char letter, std::string value);
  // The value of letter (either case); nullptr when the table lacks it.
  const std::string* Find(char letter) const;

 private:
  std::vector<std::pair<char, std::string>> values_;  // letters in upper case
};

// One piece of an expanded word: the template's own text (letter 0, "%%"
// included), or the value of the macro with that letter (upper case).
struct TemplatePiece {
  char letter = 0;
  std::string text;
};

// The word expanded, in pieces for callers that treat a value apart from the
// template's own text. Nothing is left of unknown macros; pieces of the
// template's own text are merged, empty values kept.
std::vector<TemplatePiece> ExpandTemplatePieces(std::string_view word,
                                                const TemplateMacros& macros);
// The word expanded.
std::string ExpandTemplate(std::string_view word, const TemplateMacros& macros);
// True when word holds the macro letter (either case), read as ExpandTemplate
// reads it: the "D" of "%%D" is text, not a macro.
bool TemplateHasMacro(std::string_view word, char letter);
// The command template split into words, each expanded; words that expand to
// nothing are dropped, as they would leave no word on a command line.
std::vector<std::string> ExpandCommandTemplate(std::string_view tmpl,
                                               const TemplateMacros& macros);
