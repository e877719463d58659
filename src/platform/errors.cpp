#include "platform/errors.hpp"

#include <cerrno>

namespace zandor {

std::int16_t ErrorCodeFromErrno(int e) {
  switch (e) {
    case ENOENT: return err::kFileNotFound;
    case ENOTDIR: return err::kPathNotFound;
    case ENOSPC:
    case EDQUOT: return err::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return err::kPermissionDenied;
    case EEXIST: return err::kFileAlreadyExists;
    case EISDIR: return err::kPathFileAccessError;
    case ENAMETOOLONG:
    case EINVAL: return err::kBadFileName;
    case EBADF: return err::kBadFileNumber;
    case ENOMEM: return err::kOutOfMemory;
    case EBUSY:
    case ENXIO:
    case ENODEV: return err::kDeviceUnavailable;
    case EIO:
    default: return err::kDeviceIoError;
  }
}

void ThrowErrno(int e, std::string detail, std::int16_t place) {
  throw DoorError{ErrorCodeFromErrno(e), place, std::move(detail)};
}

}  // namespace zandor
