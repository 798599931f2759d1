#include "common/subject.h"

#include <string_view>

#include "common/dates.h"
#include "common/settings.h"
#include "common/strings.h"

namespace {

// Removes the first open..close pair when it holds "/" or " of " (a counter
// such as [1/3] or (part 2 of 5)).
void CutBracketCounter(std::string& s, char open, char close) {
  size_t o = s.find(open), c = s.find(close);
  if (o == std::string::npos || c == std::string::npos || o > c) return;
  std::string_view inside = std::string_view(s).substr(o, c - o + 1);
  if (inside.find('/') != std::string_view::npos || inside.find(" of ") != std::string_view::npos)
    s.erase(o, c - o + 1);
}

// Removes counters such as 1/3. A pass either deletes a counter from s or
// marks a digit of w as visited, so the loop always ends.
void CutSlashCounters(std::string& s) {
  std::string w = s;  // digits already visited become '!'
  for (;;) {
    std::string run;
    size_t last = NextDigitRun(w, &run);  // 0-based last digit of the first run
    if (last == kNoDigitRun || s.size() < 2) return;
    size_t l1 = run.size();
    size_t p = last + 1;  // the same place counted from 1
    if (p < s.size() && s[p] == '/') {
      std::string run2;
      size_t last2 = NextDigitRun(std::string_view(s).substr(p + 1), &run2);
      // The second number must follow the '/' directly or after one character.
      if (last2 != kNoDigitRun && last2 + 1 - run2.size() <= 1) {
        s.erase(p - l1, l1 + run2.size() + 1);
        p += 1;
        if (p > 2) p -= 1;
        // A doubled blank left where the counter stood is closed up.
        if (p - 1 < s.size() && p >= 2 && s[p - 1] == ' ' && s[p - 2] == ' ') s.erase(p - 1, 1);
      }
    }
    size_t mark = p - l1;  // 0-based; p >= l1 always
    if (mark < w.size()) w[mark] = '!';
  }
}

}  // namespace

std::string CleanSubject(const std::string& subject) {
  std::string s = subject;
  if (s.empty()) return s;
  if (Settings.CutNumbers) {
    CutBracketCounter(s, '[', ']');
    CutBracketCounter(s, '(', ')');
    CutBracketCounter(s, '{', '}');
    CutSlashCounters(s);
  }
  for (bool cut = true; cut;) {
    cut = false;
    std::string up = UpperStr(s);
    for (const std::string& word : CutWordList) {
      if (word.empty()) continue;
      size_t at = up.find(word);
      if (at != std::string::npos) {
        s.erase(at, word.size());
        cut = true;
        break;
      }
    }
  }
  return TrimBlanks(s);
}
