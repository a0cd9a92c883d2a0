// regsweep: removes the control's COM registration from the registry without loading the control.
#pragma once

#include <w32/winreg.h>

#include <ostream>
#include <string>
#include <vector>

namespace regsweep {

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER" or "HKEY_CLASSES_ROOT" to its root; null for any
// other name.
[[nodiscard]] HKEY RootKeyByName(const std::u16string& name);
// One of those three roots to its name; empty for any other root.
[[nodiscard]] std::u16string RootNameByKey(HKEY root);

// Deletes the key and everything below it. True when it is gone or was not there (which writes
// "<full path> - Key not found."); false when it or one of its subkeys cannot be opened ("- Error
// opening key.") or deleted ("- Error deleting key."). Never sweeps a whole root.
bool DeleteKeyTree(HKEY root, const std::u16string& subkey, std::ostream& out);
// Splits "<root name>\<subkey>" at its first backslash and runs DeleteKeyTree; a path without a
// known root or subkey is an open error.
bool DeleteKeyPath(const std::u16string& path, std::ostream& out);

// The 71 key paths of the control's registration, in sweep order.
[[nodiscard]] std::vector<std::u16string> KeyList();

// The program: banner, sweep, pause. Exit code 0 when every key is gone, 1 otherwise.
int Run(std::ostream& out);

} // namespace regsweep
