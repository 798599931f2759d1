// The sysop's way to stop a decoder run between two indexes.
#pragma once

// Polls the keyboard without waiting: true when the key read was Esc (and
// says so on the console and in the log); other keys are consumed.
bool CheckUserAbort();
