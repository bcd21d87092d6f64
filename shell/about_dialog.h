// The About dialog of zolshell: the system, the free memory and the free
// resources of the machine it runs on.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>

#include <cstdint>
#include <optional>

class QLabel;

// What the About dialog reports, gathered from the running system.
struct AboutFacts {
    int majorVersion = 0;
    int minorVersion = 0;
    // "286 ", "386 ", "486 " or empty: the highest processor class that is set.
    QString processor;
    bool enhancedMode = true;
    std::uint64_t freeMemoryBytes = 0;
    int freeResourcesPercent = 0;
};

// Reads the facts of this machine: the kernel's version, the processor class
// (empty: none of the three applies here), available memory from
// /proc/meminfo and, as the free resources, the share of memory available.
AboutFacts currentAboutFacts();

class CAboutDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 21248;
    static constexpr int kMemoryControl = 100;
    static constexpr int kResourcesControl = 101;
    static constexpr int kSystemControl = 102;

    // Facts none: the machine's own, read when the dialog starts.
    explicit CAboutDlg(QWidget* parent, std::optional<AboutFacts> facts = std::nullopt);
    ~CAboutDlg() override;

    // The text of control 100, 101 or 102.
    QString controlText(int id) const;

protected:
    bool OnInitDialog() override;

private:
    std::optional<AboutFacts> facts_;
    QLabel* system_ = nullptr;
    QLabel* memory_ = nullptr;
    QLabel* resources_ = nullptr;
};
