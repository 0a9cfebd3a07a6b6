#pragma once

#include <functional>
#include <string>
#include <vector>

// Hands files to the desktop's mail program as the attachments of a new
// message. The desktop's "xdg-email" is started directly with the files as
// arguments (no shell ever reads them); it returns at once, while the mail
// program reads the files later, so the caller keeps them until it ends.
namespace platform {

enum class TMailResult { Started, NoMailProgram, Failed };

// Whether the desktop has a mail hand-off program on its PATH.
bool MailProgramAvailable();

// The files must exist; relative names are taken against the current folder.
TMailResult SendFilesByMail(const std::vector<std::string>& files);

// Tests put a recorder here; null goes back to the desktop.
using TMailSender = std::function<TMailResult(const std::vector<std::string>& files)>;
void SetMailSender(TMailSender sender);

} // namespace platform
