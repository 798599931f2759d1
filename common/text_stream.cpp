/*
 * Sends the text and its CR LF as two separate writes.
 */
#include "common/text_stream.h"

void TTextStream::WriteLine(const std::string& s) {
  WriteText(s);
  WriteText("\r\n");
}
