// The new packet of a repack: written under a temporary name beside the
// inbound packet, then checked, synced and renamed over it in one step.
// Until it is committed the object owns the temporary file and erases it
// when it goes away, also when a fatal error unwinds through the scan.
#pragma once

#include <memory>
#include <string>

#include "platform/stream.h"

class TNewPacket {
 public:
  TNewPacket() = default;
  ~TNewPacket();
  TNewPacket(const TNewPacket&) = delete;
  TNewPacket& operator=(const TNewPacket&) = delete;

  // Creates the next free repack name in dir (NextRepackName on the run's
  // counter) exclusively; false on failure.
  bool Create(const std::string& dir, uint32_t& counter, size_t bufSize);
  bool IsOpen() const { return stream_ != nullptr; }
  platform::BufStream& Stream() { return *stream_; }
  const std::string& Name() const { return name_; }

  // Writes the closing zero word, flushes, syncs and closes; false when
  // any of it failed.
  bool Finish();
  // Closes and erases the temporary file.
  void Discard();

  // Puts bytes (whole messages, without a closing word) at the end of the
  // finished new packet, before its closing word, and syncs it again.
  bool AppendMessages(const std::string& bytes);

  enum class Outcome { kReplaced, kNoBackupName, kFailed };
  // Puts the finished new packet in the place of packetName, first keeping
  // the original under NextBackupName when backup is set. On any failure
  // the original stays as it was and no file of this replacement remains.
  Outcome ReplaceOriginal(const std::string& packetName, bool backup);

 private:
  std::unique_ptr<platform::BufStream> stream_;
  std::string name_;
};

// Removes the new packets a killed run left in dir: PKnnnnnn.TMP that
// nobody holds and that begin as a type 2 packet (or are empty). Under the
// base lock only.
void RemoveStalePacketTemps(const std::string& dir);
