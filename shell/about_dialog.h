// The About dialog of zolshell: the product and its version, the Qt and Linux
// versions and the memory of the machine it runs on.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>

#include <cstdint>
#include <optional>

class QLabel;

namespace zolva::shell {

// The workbench's name and version as About shows them.
inline constexpr const char* kProductName = "ZOLVA Workbench";
inline constexpr const char* kProductVersion = "1.0";

// What the About dialog reports, gathered from the running system.
struct AboutFacts {
    QString qtVersion;  // "6.4.2"
    QString system;     // the kernel's name and release: "Linux 6.1.0-18-amd64"
    QString machine;    // "x86_64"
    std::uint64_t availableMemoryBytes = 0;
    std::uint64_t totalMemoryBytes = 0;
};

// Reads the facts of this machine: the Qt library's version, uname's system,
// release and machine, and MemAvailable and MemTotal of /proc/meminfo.
AboutFacts currentAboutFacts();

class CAboutDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 21248;
    static constexpr int kMemoryControl = 100;
    static constexpr int kQtControl = 101;
    static constexpr int kSystemControl = 102;
    static constexpr int kProductControl = 103;

    // Facts none: the machine's own, read when the dialog starts.
    explicit CAboutDlg(QWidget* parent, std::optional<AboutFacts> facts = std::nullopt);
    ~CAboutDlg() override;

    // The text of control 100 to 103.
    QString controlText(int id) const;

protected:
    bool OnInitDialog() override;

private:
    std::optional<AboutFacts> facts_;
    QLabel* product_ = nullptr;
    QLabel* system_ = nullptr;
    QLabel* qt_ = nullptr;
    QLabel* memory_ = nullptr;
};

}  // namespace zolva::shell
