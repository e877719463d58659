// The one entry for reading a drop file and writing it back.
#include "bbs/drop_files.hpp"

#include "bbs/drop_storage.hpp"
#include "bbs/drop_table.hpp"
#include "platform/errors.hpp"
#include "record/number_text.hpp"

namespace zandor {

// Only the address is kept, so the storage must outlive this object.
DropFile::DropFile(DropStorage& storage) : storage_(&storage) {}
DropFile::DropFile() : DropFile(DiskDropStorage()) {}

// Must agree with the branches of Write: DoorExit asks here first, and a type that Write has no
// branch for is passed over there without an error.
bool DropFile::HasWriter(std::int16_t type) {
  const drop::TextFormat* format = drop::TextFormatOfType(type);
  return type == kDropPcboardSys || type == kDropUsersSys ||
         (format != nullptr && format->WrittenBack());
}

void DropFile::Read(CallerInfo& c, const DropFileContext& context) {
  const std::int16_t type = c.dropFileType;
  try {
    if (type == kDropPcboardSys) {
      ReadPcboardSys(c, context);
    } else if (type == kDropUsersSys) {
      ReadUsersSys(c, context);
    } else if (type == kDropGtuserBbs) {
      drop::ReadGtuser(*storage_, c, context);
    } else if (type == kDropUserinfoDat) {
      // The BBS writes a DOOR.SYS beside USERINFO.DAT; that one is read first
      // and USERINFO.DAT overrides what both give.
      const std::string userinfo = c.dropFilePath;
      // Puts the configured path back even when the DOOR.SYS read throws, so the record never
      // keeps the borrowed name.
      struct Restore {
        CallerInfo& c;
        const std::string& path;
        ~Restore() { c.dropFilePath = path; }
      } restore{c, userinfo};
      c.dropFilePath =
          userinfo.substr(0, userinfo.size() < 12 ? 0 : userinfo.size() - 12) + "DOOR.SYS";
      drop::ReadTextFormat(drop::DoorSysFormat(), *storage_, c, context, textLines_);
      c.dropFilePath = userinfo;
      drop::ReadTextFormat(drop::UserinfoFormat(), *storage_, c, context, textLines_);
    } else if (const drop::TextFormat* format = drop::TextFormatOfType(type)) {
      drop::ReadTextFormat(*format, *storage_, c, context, textLines_);
    } else {
      throw DoorError{err::kIllegalFunctionCall, 0, "no reader for drop-file type"};
    }
    // Reached only after a complete read; until then WritePath falls back to the path in the
    // record.
    readPath_ = storage_->Resolve(c.dropFilePath);
  } catch (DoorError& e) {
    // Place 0 means the thrower named none. The error is caught by reference, so the bare rethrow
    // carries the number filled in here.
    if (e.place == 0) {
      const drop::TextFormat* format = drop::TextFormatOfType(c.dropFileType);
      e.place = format != nullptr                  ? format->place
                : c.dropFileType == kDropGtuserBbs ? kPlaceGtuser
                : c.dropFileType == kDropUsersSys  ? kPlaceUsersSys
                                                   : kPlacePcboardSys;
    }
    throw;
  }
}

void DropFile::Write(const CallerInfo& c, const LocalTime& now) const {
  try {
    if (c.dropFileType == kDropPcboardSys || c.dropFileType == kDropUsersSys) {
      WritePcboard(c, now);
    } else if (const drop::TextFormat* format = drop::TextFormatOfType(c.dropFileType);
               format != nullptr && format->WrittenBack()) {
      // The new text is built before Replace is entered, so a failure while building leaves the
      // old file alone.
      storage_->Replace(WritePath(c), drop::WriteTextFormat(*format, c, textLines_));
    }
  } catch (DoorError& e) {
    // Adding the type to the base lets the log tell which format's write failed.
    if (e.place == 0) e.place = static_cast<std::int16_t>(kPlaceWriteBase + c.dropFileType);
    throw;
  }
}

}  // namespace zandor
