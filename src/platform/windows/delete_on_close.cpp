/*
 * Switches a file's pending deletion on or off through its open handle, not its path.
 */
#include "platform/windows/delete_on_close.h"

namespace solvarra::platform {

bool SetDeleteOnClose(HANDLE file, bool delete_on_close) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = delete_on_close ? TRUE : FALSE;
  // KeepTemporary reads GetLastError after a false, so nothing may run after this call.
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace solvarra::platform
