#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace korivano {

// Outcome of a host command: a value (null for the writes) or exactly one error text.
struct CommandResult {
    nlohmann::ordered_json value;
    std::optional<QString> error;

    bool ok() const { return !error.has_value(); }
};

// The five file commands, called by name with an argument record
// ({"path": text, "content": text, "bytes": [0..255, ...]}); "bytes" may also be
// a JSON binary value, which the application's own callers use.
//
// Writes go to a temporary file in the target's folder that then replaces the
// target, so a write that fails half-way leaves the previous file intact. A
// symbolic link is followed to the file it names; a replaced file keeps its mode
// and owner; a file nobody may write (0444) is refused, also for root; when the
// folder takes no new name but the file may be written, or when the file has
// a second hard link (so that every name shows the new content), it is written
// in place. Reads take regular files only (no device, pipe or folder). A path
// holding a NUL character or bytes that are not UTF-8 is an argument error.
namespace fileCommands {

CommandResult invoke(const QString& command, const nlohmann::ordered_json& args);

CommandResult savePdfFile(const nlohmann::ordered_json& args);
CommandResult saveBackupFile(const nlohmann::ordered_json& args);
CommandResult readBackupFile(const nlohmann::ordered_json& args);
CommandResult saveTextFile(const nlohmann::ordered_json& args);
CommandResult readTextFile(const nlohmann::ordered_json& args);

// Lower-level forms, used by the commands and by the download fallback.
// Text of the refusal of anything but a regular file.
inline const QString kNotRegularFile = QStringLiteral("not a regular file");
std::optional<QString> writeFileReplacing(const QString& path, std::string_view bytes);
// The text of an operating-system error: its description then " (os error {code})".
QString osErrorText(int code);
bool isValidUtf8(const std::string& bytes);

} // namespace fileCommands
} // namespace korivano
