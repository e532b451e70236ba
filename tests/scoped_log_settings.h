// Saves the process-wide log settings and restores them, with the log file pointed into a
// temporary folder meanwhile.
#pragma once

#include <string>

#include "foundation/core/logging.h"
#include "tests/temp_dir.h"

namespace WexoTest {

// Reads the current log settings when constructed and puts them back when destroyed, so a test can
// change them freely in between.
class ScopedLogSettings {
public:
    ScopedLogSettings()
        : destinations_(WexoUtils::GetLogDestinations()),
          level_(WexoUtils::GetMinLogLevel()),
          handler_(WexoUtils::GetLogMessageHandler()),
          initialised_(WexoUtils::GetLogSettingsInitialised()) {
        // Runs after the members are set up, so folder_ already exists when LogFile asks for its
        // path.
        WexoUtils::SetLogFilePath(LogFile());
    }
    ~ScopedLogSettings() {
        WexoUtils::SetLogDestinations(destinations_);
        WexoUtils::SetMinLogLevel(level_);
        WexoUtils::SetLogMessageHandler(handler_);
        WexoUtils::SetLogSettingsInitialised(initialised_);
        // The prefix, items and file path are not saved; they are reset to fixed values.
        WexoUtils::SetLogPrefix(nullptr);
        WexoUtils::SetLogItems(false, false, false);
        // Clears the path while the folder still exists, as members are destroyed after this body.
        WexoUtils::SetLogFilePath("");
    }
    ScopedLogSettings(const ScopedLogSettings&) = delete;
    ScopedLogSettings& operator=(const ScopedLogSettings&) = delete;

    const TempDir& folder() const { return folder_; }
    std::string LogFile() const { return (folder_.path() / "test.log").string(); }

private:
    TempDir folder_;
    uint32_t destinations_;
    WexoUtils::LogSeverity level_;
    WexoUtils::LogMessageHandler handler_;
    bool initialised_;
};

}  // namespace WexoTest
