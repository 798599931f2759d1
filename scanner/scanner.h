// The body of the program `scan`: the command line, the start-up checks, the
// walk of the inbound directories that hands every packet to ScanPacket, the
// ready list and the run statistics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/sorted_list.h"
#include "scanner/scan_run.h"

// The whole run; args are the command-line arguments without the program name.
void ScannerMain(const std::vector<std::string>& args);

// Sets the options and run.PktName from args, writes the banner, and
// shows the help screen (ending with exit code 255) when it was asked for.
void ParseScannerOptions(const std::vector<std::string>& args, TScanRun& run);

// The walk over every PKT_PATH directory, timed into run.Elapsed.
void ScanAllPacketDirs(TScanRun& run);
// Every PKT_EXTENSIONS mask of one inbound directory.
void ScanPacketDir(TScanRun& run, const std::string& dir);
// Every packet file that matches mask, as long as disk space lasts.
void ScanPacketFiles(TScanRun& run, const std::string& mask);

// Free bytes of the file system holding path; -1 when it doesn't exist.
int64_t DiskFreeOfPath(const std::string& path);
// Whether a packet of fileSize bytes may be scanned with the given free bytes
// on the inbound and on the base file systems.
bool HasSpaceFor(int64_t freeIn, int64_t freeOut, uint64_t fileSize);

// Hundredths of a second of the time of day, and the span between two such
// figures, passing midnight; never 0.
uint32_t TimeOfDayHundredths();
uint32_t ElapsedHundredths(uint32_t start, uint32_t end);
